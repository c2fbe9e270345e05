// Creating, editing and undoing block views (each with a style and four port views) against the
// same work on the plain baseline model (PlainModel.h). Each library benchmark also reports
// `vs_baseline`, its time per element over the baseline's, measured in the same run; the creation
// benchmark reports the bytes its model holds and the heap blocks it allocated per element, beside
// the baseline's. The cost per element must stay flat as N grows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "bench/AllocationCounter.h"
#include "bench/PlainModel.h"
#include "bench/BenchTiming.h"
#include "elements/ElementClasses.h"
#include "metamodel/MetaPackageDravik_lang_view.h"

namespace {

using bench_timing::baselineSecondsPerUnit;
using bench_timing::RegionTimer;
using bench_timing::reportAgainstBaseline;
using bench_timing::timePlainBuilds;

using namespace vx::zero;
namespace view = dravik::lang::view;
namespace geometry = dravik::lang::view::geometry;

constexpr int kPortsPerBlockView = 4;

geometry::Rect2D rectOf(double i) { return geometry::Rect2D{geometry::Point2D{i, i}, geometry::Size{10, 5}}; }

// --- the library ------------------------------------------------------------------------------

// N block views, each with a style and four port views, created and set in one transaction.
std::vector<view::BlockView> createBlockViews(Model const& model, std::size_t count) {
  std::vector<view::BlockView> views;
  views.reserve(count);
  Transaction transaction = model->beginTransaction(false);
  for (std::size_t i = 0; i < count; ++i) {
    view::BlockView bv = view::BlockView::create(model, ElementImpl::generateNewUuid());
    bv->setRect(rectOf(double(i)));
    bv->setRotation(double(i % 4) * 90.0);
    view::style::Style st = view::style::Style::create(model, ElementImpl::generateNewUuid());
    st->setForeground(view::style::Color{1, 0, 0, 1});
    bv->setStyle(st);
    for (int p = 0; p < kPortsPerBlockView; ++p) {
      view::PortView pv = view::PortView::create(model, ElementImpl::generateNewUuid());
      pv->setLocation(geometry::Point2D{double(p), 0});
      pv->setBlockView(bv);
    }
    views.push_back(std::move(bv));
  }
  transaction.commit();
  return views;
}

// --- the baseline ---------------------------------------------------------------------------

// The same work on the plain model, committed as one transaction: the setters' steps (a style's
// and a port view's link to their block view set on both ends).
void createPlain(plain::Model& model, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    auto* bv = model.create<plain::BlockView>();
    model.set(bv->rect, rectOf(double(i)));
    model.set(bv->rotation, double(i % 4) * 90.0);
    auto* st = model.create<plain::Style>();
    model.set(st->foreground, std::optional(view::style::Color{1, 0, 0, 1}));
    model.set(bv->style, st);
    model.set(st->blockView, bv);
    for (int p = 0; p < kPortsPerBlockView; ++p) {
      auto* pv = model.create<plain::PortView>();
      model.set(pv->location, geometry::Point2D{double(p), 0});
      model.set(pv->blockView, bv);
      model.append(bv->portViews, pv);
    }
  }
  model.commit();
}

constexpr std::size_t kElementsPerBlockView = 2 + kPortsPerBlockView;

void BM_CreateBlockViews(benchmark::State& state) {
  auto const count = static_cast<std::size_t>(state.range(0));
  (void)MetaPackageDravik_lang_view::getInstance();
  RegionTimer timer;
  bench_timing::timeBuilds(
      state, timer, [] { return Model::create(); },
      [count](Model const& model) { return createBlockViews(model, count); },
      [&state](std::vector<view::BlockView> const& views) {
        if (views.back()->getPortViews()->size() != kPortsPerBlockView) state.SkipWithError("port views were lost");
      });
  double const baseline = baselineSecondsPerUnit(count, [count] {
    auto plain = std::make_unique<plain::Model>();
    createPlain(*plain, count);
    benchmark::DoNotOptimize(plain->all<plain::BlockView>().data());
    return plain;
  });
  std::size_t const elements = count * kElementsPerBlockView;
  bench::Footprint const library = bench::footprintPerElement(elements, [count] {
    Model model = Model::create();
    return std::pair(model, createBlockViews(model, count));
  });
  bench::Footprint const plainFootprint = bench::footprintPerElement(elements, [count] {
    auto plain = std::make_unique<plain::Model>();
    createPlain(*plain, count);
    return plain;
  });
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
  reportAgainstBaseline(state, "ns_per_block_view", timer.secondsPerUnit(count, state), timer.bestSecondsPerUnit(count),
                        baseline);
  bench::reportFootprint(state, library, plainFootprint);
}

void BM_CreateBlockViewsBaseline(benchmark::State& state) {
  auto const count = static_cast<std::size_t>(state.range(0));
  timePlainBuilds(state, count, [count] {
    auto plain = std::make_unique<plain::Model>();
    createPlain(*plain, count);
    return plain;
  });
}

// One setRect per transaction: the unchanged test, the transaction, the old value kept for
// undo, the store and the commit that puts it on the undo stack.
void BM_SetRectOwnTransaction(benchmark::State& state) {
  Model model = Model::create();
  view::BlockView bv = view::BlockView::create(model, ElementImpl::generateNewUuid());
  constexpr std::size_t kBatch = 4096;  // the undo history is dropped after each batch, untimed
  // The hand timer runs per batch, so that reading the clock costs nothing per setter.
  RegionTimer timer;
  std::size_t n = 0;
  for (auto _ : state) {
    if (n % kBatch == 0) timer.start();
    bv->setRect(rectOf(double(n & 1)));
    if (++n % kBatch == 0) {
      timer.stop();
      state.PauseTiming();
      model->clearUndoHistory();
      state.ResumeTiming();
    }
  }
  if (n % kBatch != 0) timer.stop(false);
  // The baseline runs its batches on one model too, its history dropped after each batch
  // outside the clock, as the library's is: both keep the room their history had.
  plain::Model plain;
  auto* plainBv = plain.create<plain::BlockView>();
  plain.commit();
  struct DropHistoryAfterwards {
    plain::Model& model;
    ~DropHistoryAfterwards() { model.clearUndoHistory(); }
  };
  double const baseline = baselineSecondsPerUnit(kBatch, [&plain, plainBv] {
    for (std::size_t i = 0; i < kBatch; ++i) {
      plain.set(plainBv->rect, rectOf(double(i & 1)));
      plain.commit();
    }
    benchmark::DoNotOptimize(plainBv->rect);
    return DropHistoryAfterwards{plain};
  });
  reportAgainstBaseline(state, "ns_per_set", timer.secondsPerUnit(1, state), timer.bestSecondsPerUnit(kBatch),
                        baseline);
}

void BM_SetRectOwnTransactionBaseline(benchmark::State& state) {
  plain::Model plain;
  auto* bv = plain.create<plain::BlockView>();
  plain.commit();
  std::size_t n = 0;
  for (auto _ : state) {
    plain.set(bv->rect, rectOf(double(n & 1)));
    plain.commit();
    if (++n % 4096 == 0) plain.clearUndoHistory();
    benchmark::DoNotOptimize(bv->rect);
  }
}

// Undo and redo of the transaction that created N block views with their styles and port views.
void BM_UndoRedo(benchmark::State& state) {
  auto const count = static_cast<std::size_t>(state.range(0));
  Model model = Model::create();
  std::vector<view::BlockView> views = createBlockViews(model, count);
  RegionTimer timer;
  for (auto _ : state) {
    timer.start();
    model->undo();
    model->redo();
    timer.stop();
  }
  if (!views.front() || views.front()->getPortViews()->size() != kPortsPerBlockView)
    state.SkipWithError("redo did not bring the block views back");
  plain::Model plain;
  createPlain(plain, count);
  double const baseline = baselineSecondsPerUnit(count, [&plain] {
    plain.undo();
    plain.redo();
    benchmark::DoNotOptimize(plain.all<plain::BlockView>().data());
    return plain.all<plain::BlockView>().size();
  });
  if (plain.all<plain::BlockView>().front()->portViews.size() != kPortsPerBlockView ||
      !plain.all<plain::BlockView>().front()->alive)
    state.SkipWithError("the baseline's redo did not bring the block views back");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
  reportAgainstBaseline(state, "ns_per_block_view", timer.secondsPerUnit(count, state), timer.bestSecondsPerUnit(count),
                        baseline);
}

void BM_UndoRedoBaseline(benchmark::State& state) {
  auto const count = static_cast<std::size_t>(state.range(0));
  plain::Model plain;
  createPlain(plain, count);
  for (auto _ : state) {
    plain.undo();
    plain.redo();
    benchmark::DoNotOptimize(plain.all<plain::BlockView>().data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}

BENCHMARK(BM_CreateBlockViews)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateBlockViewsBaseline)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetRectOwnTransaction);
BENCHMARK(BM_SetRectOwnTransactionBaseline);
BENCHMARK(BM_UndoRedo)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoRedoBaseline)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
