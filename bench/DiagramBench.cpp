// A whole diagram: one graph view with N block views of four port views each and N/2 network
// views of three segment views with four waypoints each, built in one transaction with every
// child placed through its container setter; then undo and redo of that transaction, and the
// recursive destruction of the graph view. Each beside the same work on the plain baseline model
// (PlainModel.h); the time per block view must stay flat as N grows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "PlainModel.h"
#include "bench/BenchTiming.h"
#include "collections/ElementCollections.h"
#include "metamodel/MetaPackageDravik_lang_view.h"

namespace {

using namespace vx::zero;
namespace view = dravik::lang::view;
namespace geometry = dravik::lang::view::geometry;
using bench_timing::baselineSecondsPerUnit;
using bench_timing::RegionTimer;
using bench_timing::reportAgainstBaseline;

constexpr int kPortsPerBlockView = 4;
constexpr int kSegmentsPerNetworkView = 3;
constexpr int kWaypointsPerSegment = 4;

// --- the library ------------------------------------------------------------------------------

view::GraphView buildDiagram(Model const& model, std::size_t blockViews) {
  Transaction transaction = model->beginTransaction(false);
  view::GraphView gv = view::GraphView::create(model, ElementImpl::generateNewUuid());
  for (std::size_t i = 0; i < blockViews; ++i) {
    view::BlockView bv = view::BlockView::create(model, ElementImpl::generateNewUuid());
    bv->setRect(geometry::Rect2D{{double(i), 0}, {10, 5}});
    bv->setGraphView(gv);
    for (int p = 0; p < kPortsPerBlockView; ++p) {
      view::PortView pv = view::PortView::create(model, ElementImpl::generateNewUuid());
      pv->setLocation({double(i), double(p)});
      pv->setBlockView(bv);
    }
  }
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

bool wholeDiagram(view::GraphView const& gv, std::size_t blockViews) {
  return gv && gv->getBlockViews()->size() == blockViews && gv->getNetworkViews()->size() == blockViews / 2 &&
         (blockViews < 2 || gv->getNetworkViews()->contents().back()->getSegmentViews()->size() ==
                                std::size_t(kSegmentsPerNetworkView));
}

// --- the baseline -----------------------------------------------------------------------------

// The same work on the plain model, committed as one transaction.
plain::GraphView* buildPlain(plain::Model& model, std::size_t blockViews) {
  plain::GraphView* gv = model.createGraphView();
  for (std::size_t i = 0; i < blockViews; ++i) {
    plain::BlockView* bv = model.createBlockView();
    model.setRect(*bv, geometry::Rect2D{{double(i), 0}, {10, 5}});
    model.setGraphView(*bv, *gv);
    for (int p = 0; p < kPortsPerBlockView; ++p) {
      plain::PortView* pv = model.createPortView();
      model.setLocation(*pv, {double(i), double(p)});
      model.setBlockView(*pv, *bv);
    }
  }
  for (std::size_t n = 0; n < blockViews / 2; ++n) {
    plain::NetworkView* nv = model.createNetworkView();
    model.setGraphView(*nv, *gv);
    for (int s = 0; s < kSegmentsPerNetworkView; ++s) {
      plain::SegmentView* segment = model.createSegmentView();
      for (int w = 0; w < kWaypointsPerSegment; ++w) model.addWaypoint(*segment, {double(n), double(w)});
      model.setNetworkView(*segment, *nv);
    }
  }
  model.commit();
  return gv;
}

// A plain model holding the diagram, built before the clock starts.
struct PlainDiagram {
  std::unique_ptr<plain::Model> model = std::make_unique<plain::Model>();
  plain::GraphView* graphView = nullptr;
  explicit PlainDiagram(std::size_t blockViews) : graphView(buildPlain(*model, blockViews)) {}

  std::size_t undoAndRedo() {
    model->undo();
    model->redo();
    return graphView->blockViews.size();
  }
  void destroy() {
    model->destroy(*graphView);
    model->commit();
  }
};

// --- the benchmarks ---------------------------------------------------------------------------

void BM_BuildDiagram(benchmark::State& state) {
  auto const count = static_cast<std::size_t>(state.range(0));
  (void)MetaPackageDravik_lang_view::getInstance();
  RegionTimer timer;
  bench_timing::timeBuildsOnFreshModels<Model>(
      state, timer, [count](Model const& model) { return buildDiagram(model, count); },
      [count](view::GraphView const& gv) { return wholeDiagram(gv, count); }, "the diagram is not whole");
  double const baseline = baselineSecondsPerUnit(count, [count] {
    auto model = std::make_unique<plain::Model>();
    benchmark::DoNotOptimize(buildPlain(*model, count));
    return model;
  });
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
  reportAgainstBaseline(state, "ns_per_block_view", timer.secondsPerUnit(count, state), baseline);
}

void BM_BuildDiagramBaseline(benchmark::State& state) {
  auto const count = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    auto model = std::make_unique<plain::Model>();
    benchmark::DoNotOptimize(buildPlain(*model, count));
    state.PauseTiming();
    model.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}

void BM_UndoDiagram(benchmark::State& state) {
  auto const count = static_cast<std::size_t>(state.range(0));
  Model model = Model::create();
  view::GraphView const gv = buildDiagram(model, count);
  RegionTimer timer;
  for (auto _ : state) {
    timer.start();
    model->undo();
    model->redo();
    timer.stop();
  }
  if (!wholeDiagram(gv, count)) state.SkipWithError("redo did not bring the diagram back");
  PlainDiagram plain(count);
  double const baseline = baselineSecondsPerUnit(count, [&plain] { return plain.undoAndRedo(); });
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
  reportAgainstBaseline(state, "ns_per_block_view", timer.secondsPerUnit(count, state), baseline);
}

void BM_UndoDiagramBaseline(benchmark::State& state) {
  auto const count = static_cast<std::size_t>(state.range(0));
  PlainDiagram plain(count);
  for (auto _ : state) benchmark::DoNotOptimize(plain.undoAndRedo());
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
      Transaction transaction = model->beginTransaction(false);
      gv->destroy();
      transaction.commit();
    }
    timer.stop();
    state.PauseTiming();
    if (gv) state.SkipWithError("the graph view outlived its destruction");
    model->undo();
    state.ResumeTiming();
  }
  if (!wholeDiagram(gv, count)) state.SkipWithError("undo did not bring the diagram back");
  // The baseline destroys and undoes the same way; only the destruction is timed.
  PlainDiagram plain(count);
  double best = 1e300;
  for (int run = 0; run < 5; ++run) {
    auto const start = bench_timing::Clock::now();
    plain.destroy();
    best = std::min(best, std::chrono::duration<double>(bench_timing::Clock::now() - start).count());
    plain.model->undo();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
  reportAgainstBaseline(state, "ns_per_block_view", timer.secondsPerUnit(count, state), best / double(count));
}

void BM_DestroyDiagramBaseline(benchmark::State& state) {
  auto const count = static_cast<std::size_t>(state.range(0));
  PlainDiagram plain(count);
  for (auto _ : state) {
    plain.destroy();
    state.PauseTiming();
    plain.model->undo();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}

BENCHMARK(BM_BuildDiagram)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildDiagramBaseline)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoDiagram)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoDiagramBaseline)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DestroyDiagram)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DestroyDiagramBaseline)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
