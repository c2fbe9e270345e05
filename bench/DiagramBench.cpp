// A whole diagram: one graph view with N block views of four port views each and N/2 network
// views of three segment views with four waypoints each, built in one transaction with every
// child placed through its container setter; then undo and redo of that transaction, and the
// recursive destruction of the graph view. Each beside the same work on plain structs with
// vectors and back pointers; the time per block view must stay flat as N grows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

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

// Each element has an id and a live flag, and the model keeps a record of every creation, so
// that undo and redo have what they need.
struct PlainElement {
  std::uint64_t id = 0;
  bool alive = true;
};
struct PlainGraphView;
struct PlainNetworkView;
struct PlainBlockView;
struct PlainPortView : PlainElement {
  geometry::Point2D location;
  PlainBlockView* blockView = nullptr;
};
struct PlainBlockView : PlainElement {
  geometry::Rect2D rect;
  PlainGraphView* graphView = nullptr;
  std::vector<std::unique_ptr<PlainPortView>> portViews;
};
struct PlainSegmentView : PlainElement {
  std::vector<geometry::Point2D> waypoints;
  PlainNetworkView* networkView = nullptr;
};
struct PlainNetworkView : PlainElement {
  PlainGraphView* graphView = nullptr;
  std::vector<std::unique_ptr<PlainSegmentView>> segmentViews;
};
struct PlainGraphView : PlainElement {
  std::vector<std::unique_ptr<PlainBlockView>> blockViews;
  std::vector<std::unique_ptr<PlainNetworkView>> networkViews;
};
struct PlainModel {
  std::uint64_t nextId = 1;
  std::unique_ptr<PlainGraphView> graphView;
  std::vector<PlainElement*> created;  // the undo record of the build
  std::vector<PlainElement*> destroyed;

  template <class T>
  std::unique_ptr<T> make() {
    auto element = std::make_unique<T>();
    element->id = nextId++;
    created.push_back(element.get());
    return element;
  }
};

std::unique_ptr<PlainModel> buildPlain(std::size_t blockViews) {
  auto model = std::make_unique<PlainModel>();
  model->graphView = model->make<PlainGraphView>();
  PlainGraphView& gv = *model->graphView;
  for (std::size_t i = 0; i < blockViews; ++i) {
    auto bv = model->make<PlainBlockView>();
    bv->rect = geometry::Rect2D{{double(i), 0}, {10, 5}};
    bv->graphView = &gv;
    for (int p = 0; p < kPortsPerBlockView; ++p) {
      auto pv = model->make<PlainPortView>();
      pv->location = {double(i), double(p)};
      pv->blockView = bv.get();
      bv->portViews.push_back(std::move(pv));
    }
    gv.blockViews.push_back(std::move(bv));
  }
  for (std::size_t n = 0; n < blockViews / 2; ++n) {
    auto nv = model->make<PlainNetworkView>();
    nv->graphView = &gv;
    for (int s = 0; s < kSegmentsPerNetworkView; ++s) {
      auto segment = model->make<PlainSegmentView>();
      for (int w = 0; w < kWaypointsPerSegment; ++w) segment->waypoints.push_back({double(n), double(w)});
      segment->networkView = nv.get();
      nv->segmentViews.push_back(std::move(segment));
    }
    gv.networkViews.push_back(std::move(nv));
  }
  return model;
}

void setCreated(PlainModel& model, bool alive) {
  for (PlainElement* element : model.created) element->alive = alive;
}

// Children first, each destruction recorded for undo.
void destroyPlain(PlainModel& model) {
  auto destroy = [&](PlainElement& element) {
    element.alive = false;
    model.destroyed.push_back(&element);
  };
  PlainGraphView& gv = *model.graphView;
  for (auto& bv : gv.blockViews) {
    for (auto& pv : bv->portViews) destroy(*pv);
    destroy(*bv);
  }
  for (auto& nv : gv.networkViews) {
    for (auto& segment : nv->segmentViews) destroy(*segment);
    destroy(*nv);
  }
  destroy(gv);
}

// --- the benchmarks ---------------------------------------------------------------------------

void BM_BuildDiagram(benchmark::State& state) {
  auto const count = static_cast<std::size_t>(state.range(0));
  (void)MetaPackageDravik_lang_view::getInstance();
  RegionTimer timer;
  for (auto _ : state) {
    state.PauseTiming();
    Model model = Model::create();
    state.ResumeTiming();
    timer.start();
    view::GraphView gv = buildDiagram(model, count);
    timer.stop();
    state.PauseTiming();
    if (!wholeDiagram(gv, count)) state.SkipWithError("the diagram is not whole");
    gv = view::GraphView();
    model = Model();
    state.ResumeTiming();
  }
  double const baseline = baselineSecondsPerUnit(count, [count] { return buildPlain(count); });
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
  reportAgainstBaseline(state, "ns_per_block_view", timer.secondsPerUnit(count, state), baseline);
}

void BM_BuildDiagramBaseline(benchmark::State& state) {
  auto const count = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    std::unique_ptr<PlainModel> plain = buildPlain(count);
    benchmark::DoNotOptimize(plain.get());
    state.PauseTiming();
    plain.reset();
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
  std::unique_ptr<PlainModel> plain = buildPlain(count);
  double const baseline = baselineSecondsPerUnit(count, [&plain] {
    setCreated(*plain, false);
    setCreated(*plain, true);
    benchmark::DoNotOptimize(plain->created.data());
    return plain->created.size();
  });
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
  reportAgainstBaseline(state, "ns_per_block_view", timer.secondsPerUnit(count, state), baseline);
}

void BM_UndoDiagramBaseline(benchmark::State& state) {
  auto const count = static_cast<std::size_t>(state.range(0));
  std::unique_ptr<PlainModel> plain = buildPlain(count);
  for (auto _ : state) {
    setCreated(*plain, false);
    setCreated(*plain, true);
    benchmark::DoNotOptimize(plain->created.data());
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
  // The baseline's build is not part of the destruction: time the destruction alone.
  double best = 1e300;
  for (int run = 0; run < 5; ++run) {
    std::unique_ptr<PlainModel> plain = buildPlain(count);
    auto const start = bench_timing::Clock::now();
    destroyPlain(*plain);
    best = std::min(best, std::chrono::duration<double>(bench_timing::Clock::now() - start).count());
    benchmark::DoNotOptimize(plain->destroyed.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
  reportAgainstBaseline(state, "ns_per_block_view", timer.secondsPerUnit(count, state), best / double(count));
}

void BM_DestroyDiagramBaseline(benchmark::State& state) {
  auto const count = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<PlainModel> plain = buildPlain(count);
    state.ResumeTiming();
    destroyPlain(*plain);
    benchmark::DoNotOptimize(plain->destroyed.data());
    state.PauseTiming();
    plain.reset();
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
