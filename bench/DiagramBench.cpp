// A whole diagram: one graph view with N block views of four port views each and N/2 network
// views of three segment views with four waypoints each, built in one transaction with every
// child placed through its container setter; then undo and redo of that transaction, and the
// recursive destruction of the graph view. Each beside the same work on the plain baseline model
// (PlainModel.h); the build also reports the bytes held and heap blocks allocated per element. The
// time per block view must stay flat as N grows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "bench/AllocationCounter.h"
#include "bench/PlainModel.h"
#include "bench/BenchTiming.h"
#include "elements/ElementClasses.h"
#include "metamodel/MetaPackageDravik_lang_view.h"

namespace {

using namespace vx::zero;
namespace view = dravik::lang::view;
namespace geometry = dravik::lang::view::geometry;
using bench_timing::baselineSecondsPerUnit;
using bench_timing::RegionTimer;
using bench_timing::reportAgainstBaseline;
using bench_timing::timePlainBuilds;

// Times three operations on the same diagram, its build, an undo with its redo, and its
// destruction, through the library and on plain structs. buildDiagram and buildPlain both take
// their shape from these constants, so a change to one builder must be mirrored in the other, or
// the ratios no longer compare equal work. A library benchmark runs its timed loop first, then
// measures the plain model in the same run and reports both. The benchmarks ending in Baseline run
// the plain model alone under the framework's own loop.
constexpr int kPortsPerBlockView = 4;
constexpr int kSegmentsPerNetworkView = 3;
constexpr int kWaypointsPerSegment = 4;

// --- the library ------------------------------------------------------------------------------

view::GraphView buildDiagram(Model const& model, std::size_t blockViews) {
  // One transaction spans the whole build, so that a single undo takes the entire diagram back;
  // BM_UndoDiagram relies on this.
  Transaction transaction = model->beginTransaction(false);
  view::GraphView gv = view::GraphView::create(model, ElementImpl::generateNewUuid());
  for (std::size_t i = 0; i < blockViews; ++i) {
    view::BlockView bv = view::BlockView::create(model, ElementImpl::generateNewUuid());
    bv->setRect(geometry::Rect2D{{double(i), 0}, {10, 5}});
    // The link is set from the child's side only; wholeDiagram later reads the parent's list to
    // see that the other end was filled too.
    bv->setGraphView(gv);
    for (int p = 0; p < kPortsPerBlockView; ++p) {
      view::PortView pv = view::PortView::create(model, ElementImpl::generateNewUuid());
      pv->setLocation({double(i), double(p)});
      pv->setBlockView(bv);
    }
  }
  // Integer division: 1000 block views give 500 network views, 3 give one, and a single one gives
  // none.
  for (std::size_t n = 0; n < blockViews / 2; ++n) {
    view::NetworkView nv = view::NetworkView::create(model, ElementImpl::generateNewUuid());
    nv->setGraphView(gv);
    for (int s = 0; s < kSegmentsPerNetworkView; ++s) {
      view::SegmentView segment = view::SegmentView::create(model, ElementImpl::generateNewUuid());
      auto* waypoints = segment->getWaypointsMutable();
      for (int w = 0; w < kWaypointsPerSegment; ++w) waypoints->push_back({double(n), double(w)});
      segment->setNetworkView(nv);
    }
  }
  transaction.commit();
  return gv;
}

// A spot check in place of a full walk: the two list sizes, and the segments of the last network
// view only. With fewer than two block views there is no network view, so back() must not be
// reached. The handle is tested first, since it turns false once its element is destroyed.
bool wholeDiagram(view::GraphView const& gv, std::size_t blockViews) {
  return gv && gv->getBlockViews()->size() == blockViews && gv->getNetworkViews()->size() == blockViews / 2 &&
         (blockViews < 2 ||
          gv->getNetworkViews()->contents().back()->getSegmentViews()->size() == std::size_t(kSegmentsPerNetworkView));
}

// --- the baseline -----------------------------------------------------------------------------

// The same build on the plain model, committed as one transaction: each child's link set on both
// ends, each waypoint appended.
std::unique_ptr<plain::Model> buildPlain(std::size_t blockViews) {
  // Held by owning pointer because plain::Model can be neither copied nor moved.
  auto model = std::make_unique<plain::Model>();
  auto* gv = model->create<plain::GraphView>();
  for (std::size_t i = 0; i < blockViews; ++i) {
    auto* bv = model->create<plain::BlockView>();
    model->set(bv->rect, geometry::Rect2D{{double(i), 0}, {10, 5}});
    // What one library setter does takes two logged steps here: the child's back pointer, then the
    // append to the parent's list.
    model->set(bv->graphView, gv);
    model->append(gv->blockViews, bv);
    for (int p = 0; p < kPortsPerBlockView; ++p) {
      auto* pv = model->create<plain::PortView>();
      model->set(pv->location, geometry::Point2D{double(i), double(p)});
      model->set(pv->blockView, bv);
      model->append(bv->portViews, pv);
    }
  }
  for (std::size_t n = 0; n < blockViews / 2; ++n) {
    auto* nv = model->create<plain::NetworkView>();
    model->set(nv->graphView, gv);
    model->append(gv->networkViews, nv);
    for (int s = 0; s < kSegmentsPerNetworkView; ++s) {
      auto* segment = model->create<plain::SegmentView>();
      // Each waypoint is a log step of its own, so a segment adds four of them besides its
      // creation and its links.
      for (int w = 0; w < kWaypointsPerSegment; ++w)
        model->append(segment->waypoints, geometry::Point2D{double(n), double(w)});
      model->set(segment->networkView, nv);
      model->append(nv->segmentViews, segment);
    }
  }
  // Turns the logged steps into one undo entry. Without it the undo stack would stay empty and
  // undo() would return at once.
  model->commit();
  return model;
}

// The size of all() cannot show whether an undo or redo worked, because an undone creation stays
// in that list with `alive` false. The flag and the refilled list of block views can.
bool wholePlainDiagram(plain::Model const& model, std::size_t blockViews) {
  auto const& graphViews = model.all<plain::GraphView>();
  return graphViews.size() == 1 && graphViews.front()->alive && graphViews.front()->blockViews.size() == blockViews;
}

// Children first, in one transaction.
void destroyPlain(plain::Model& model) {
  // Needs a model from buildPlain, which holds exactly one graph view; on an empty model front()
  // would have nothing to return.
  plain::GraphView& gv = *model.all<plain::GraphView>().front();
  // The loops can walk these lists while destroying, because destroy only logs the step and clears
  // the `alive` flag; no list changes and no memory is freed.
  for (plain::BlockView* bv : gv.blockViews) {
    for (plain::PortView* pv : bv->portViews) model.destroy(*pv);
    model.destroy(*bv);
  }
  for (plain::NetworkView* nv : gv.networkViews) {
    for (plain::SegmentView* segment : nv->segmentViews) model.destroy(*segment);
    model.destroy(*nv);
  }
  model.destroy(gv);
  model.commit();
}

// --- the benchmarks ---------------------------------------------------------------------------

void BM_BuildDiagram(benchmark::State& state) {
  auto const count = static_cast<std::size_t>(state.range(0));
  (void)MetaPackageDravik_lang_view::getInstance();
  RegionTimer timer;
  // Each iteration is one region of `count` block views on a new, empty model, which is why both
  // timer figures below are divided by `count`.
  bench_timing::timeBuilds(
      state, timer, [] { return Model::create(); }, [count](Model const& model) { return buildDiagram(model, count); },
      [&state, count](view::GraphView const& gv) {
        if (!wholeDiagram(gv, count)) state.SkipWithError("the diagram is not whole");
      });
  double const baseline = baselineSecondsPerUnit(count, [count] { return buildPlain(count); });
  // The graph view, each block view with its ports, and each network view with its segments: for
  // 1000 that is 1 + 1000 * 5 + 500 * 4 = 7001. Waypoints are not counted as elements, though
  // their memory is in the bytes.
  std::size_t const elements = 1 + count * (1 + kPortsPerBlockView) + count / 2 * (1 + kSegmentsPerNetworkView);
  bench::Footprint const library = bench::footprintPerElement(elements, [count] {
    Model model = Model::create();
    // The model handle is returned beside the graph view, so that it lives until
    // footprintPerElement has read the counts.
    return std::pair(model, buildDiagram(model, count));
  });
  bench::Footprint const plainFootprint = bench::footprintPerElement(elements, [count] { return buildPlain(count); });
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
  // Times are per block view, while the footprint is per element of any kind, so the two must not
  // be divided by the same number.
  reportAgainstBaseline(state, "ns_per_block_view", timer.secondsPerUnit(count, state), timer.bestSecondsPerUnit(count),
                        baseline);
  bench::reportFootprint(state, library, plainFootprint);
}

void BM_BuildDiagramBaseline(benchmark::State& state) {
  auto const count = static_cast<std::size_t>(state.range(0));
  timePlainBuilds(state, count, [count] { return buildPlain(count); });
}

void BM_UndoDiagram(benchmark::State& state) {
  auto const count = static_cast<std::size_t>(state.range(0));
  Model model = Model::create();
  view::GraphView const gv = buildDiagram(model, count);
  RegionTimer timer;
  for (auto _ : state) {
    // An undo followed by its redo leaves the diagram as it was, so the iterations can repeat on
    // one model with nothing to restore between them.
    timer.start();
    model->undo();
    model->redo();
    timer.stop();
  }
  // Checked once after the loop, outside the timing; a redo that lost something shows in the
  // sizes.
  if (!wholeDiagram(gv, count)) state.SkipWithError("redo did not bring the diagram back");
  // Built outside the lambda, so that only undo and redo fall under the baseline's clock.
  std::unique_ptr<plain::Model> plain = buildPlain(count);
  double const baseline = baselineSecondsPerUnit(count, [&plain] {
    plain->undo();
    plain->redo();
    benchmark::DoNotOptimize(plain.get());
    // baselineSecondsPerUnit stores the result of the work in a variable, so the lambda has to
    // return a value.
    return plain->all<plain::BlockView>().size();
  });
  if (!wholePlainDiagram(*plain, count)) state.SkipWithError("the baseline's redo did not bring the diagram back");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
  reportAgainstBaseline(state, "ns_per_block_view", timer.secondsPerUnit(count, state), timer.bestSecondsPerUnit(count),
                        baseline);
}

void BM_UndoDiagramBaseline(benchmark::State& state) {
  auto const count = static_cast<std::size_t>(state.range(0));
  std::unique_ptr<plain::Model> plain = buildPlain(count);
  for (auto _ : state) {
    plain->undo();
    plain->redo();
    benchmark::DoNotOptimize(plain.get());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}

// The destruction is undone untimed after each run, so that every run destroys the same diagram.
void BM_DestroyDiagram(benchmark::State& state) {
  auto const count = static_cast<std::size_t>(state.range(0));
  Model model = Model::create();
  view::GraphView const gv = buildDiagram(model, count);
  RegionTimer timer;
  for (auto _ : state) {
    timer.start();
    {
      // The inner block ends the transaction's life before the timer stops, so the cost of its
      // destructor is measured as well.
      Transaction transaction = model->beginTransaction(false);
      gv->destroy();
      transaction.commit();
    }
    timer.stop();
    state.PauseTiming();
    // Must come before the undo, which brings the element back and would hide a failed
    // destruction.
    if (gv) state.SkipWithError("the graph view outlived its destruction");
    model->undo();
    state.ResumeTiming();
  }
  if (!wholeDiagram(gv, count)) state.SkipWithError("undo did not bring the diagram back");
  // The baseline's build is not part of the destruction: time the destruction alone.
  double best = 1e300;
  // The loop is written out because baselineSecondsPerUnit would time the build together with the
  // destruction. Each run needs a new model, since destroy returns early on elements that are
  // already dead.
  for (int run = 0; run < 5; ++run) {
    std::unique_ptr<plain::Model> plain = buildPlain(count);
    auto const start = bench_timing::Clock::now();
    destroyPlain(*plain);
    // The clock is read before `plain` leaves scope, so freeing the memory is not counted.
    best = std::min(best, std::chrono::duration<double>(bench_timing::Clock::now() - start).count());
    benchmark::DoNotOptimize(plain.get());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
  // `best` holds the seconds of a whole run here, so it is divided by the count to match the
  // timer's figures.
  reportAgainstBaseline(state, "ns_per_block_view", timer.secondsPerUnit(count, state), timer.bestSecondsPerUnit(count),
                        best / double(count));
}

void BM_DestroyDiagramBaseline(benchmark::State& state) {
  auto const count = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<plain::Model> plain = buildPlain(count);
    state.ResumeTiming();
    destroyPlain(*plain);
    benchmark::DoNotOptimize(plain.get());
    state.PauseTiming();
    // Freed explicitly while the timing is paused; left to the end of the scope, the teardown
    // would run after ResumeTiming and be counted.
    plain.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}

// Sizes ten times apart make growth per block view visible: the cost is flat if ns_per_block_view
// stays about equal from 1000 to 100000, where the diagram has 700001 elements.
BENCHMARK(BM_BuildDiagram)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildDiagramBaseline)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoDiagram)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoDiagramBaseline)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DestroyDiagram)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DestroyDiagramBaseline)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
