// Creating, editing and undoing block views (each with a style and four port views) against the
// same work on plain structs with vectors and back pointers. Each library benchmark also reports
// `vs_baseline`, its time per element over the baseline's, measured in the same run; the cost per
// element must stay flat as N grows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "bench/BenchTiming.h"
#include "collections/ElementCollections.h"
#include "metamodel/MetaPackageDravik_lang_view.h"

namespace {

using bench_timing::baselineSecondsPerUnit;
using bench_timing::RegionTimer;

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

// --- the baseline -----------------------------------------------------------------------------

struct PlainBlockView;
struct PlainPortView {
  geometry::Point2D location;
  PlainBlockView* blockView = nullptr;
  bool alive = true;
};
struct PlainStyle {
  std::optional<view::style::Color> foreground, background;
  PlainBlockView* blockView = nullptr;
  bool alive = true;
};
struct PlainBlockView {
  geometry::Rect2D rect;
  bool mirror = false;
  double rotation = 0;
  std::unique_ptr<PlainStyle> style;
  std::vector<std::unique_ptr<PlainPortView>> portViews;
  bool alive = true;
};
// The model: the block views, and an undo log of (block view, old rect) for setRect.
struct PlainModel {
  std::vector<std::unique_ptr<PlainBlockView>> blockViews;
  std::vector<std::pair<PlainBlockView*, geometry::Rect2D>> rectUndo;
  std::vector<std::unique_ptr<PlainBlockView>> undone;
};

void createPlain(PlainModel& model, std::size_t count) {
  model.blockViews.reserve(model.blockViews.size() + count);
  for (std::size_t i = 0; i < count; ++i) {
    auto bv = std::make_unique<PlainBlockView>();
    bv->rect = rectOf(double(i));
    bv->rotation = double(i % 4) * 90.0;
    bv->style = std::make_unique<PlainStyle>();
    bv->style->foreground = view::style::Color{1, 0, 0, 1};
    bv->style->blockView = bv.get();
    for (int p = 0; p < kPortsPerBlockView; ++p) {
      auto pv = std::make_unique<PlainPortView>();
      pv->location = geometry::Point2D{double(p), 0};
      pv->blockView = bv.get();
      bv->portViews.push_back(std::move(pv));
    }
    model.blockViews.push_back(std::move(bv));
  }
}

void setAlive(PlainBlockView& bv, bool alive) {
  bv.alive = alive;
  bv.style->alive = alive;
  for (auto& pv : bv.portViews) pv->alive = alive;
}
void undoPlainCreation(PlainModel& model) {
  for (auto& bv : model.blockViews) setAlive(*bv, false);
  model.undone.swap(model.blockViews);
}
void redoPlainCreation(PlainModel& model) {
  model.blockViews.swap(model.undone);
  for (auto& bv : model.blockViews) setAlive(*bv, true);
}

void BM_CreateBlockViews(benchmark::State& state) {
  auto const count = static_cast<std::size_t>(state.range(0));
  (void)MetaPackageDravik_lang_view::getInstance();
  RegionTimer timer;
  for (auto _ : state) {
    state.PauseTiming();
    Model model = Model::create();
    state.ResumeTiming();
    timer.start();
    std::vector<view::BlockView> views = createBlockViews(model, count);
    timer.stop();
    state.PauseTiming();
    if (views.back()->getPortViews()->size() != kPortsPerBlockView) state.SkipWithError("port views were lost");
    views.clear();
    model = Model();
    state.ResumeTiming();
  }
  double const baseline = baselineSecondsPerUnit(count, [count] {
    auto plain = std::make_unique<PlainModel>();
    createPlain(*plain, count);
    benchmark::DoNotOptimize(plain->blockViews.data());
    return plain;
  });
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
  state.counters["ns_per_block_view"] = timer.secondsPerUnit(count, state) * 1e9;
  state.counters["baseline_ns"] = baseline * 1e9;
  state.counters["vs_baseline"] = timer.secondsPerUnit(count, state) / baseline;
}

void BM_CreateBlockViewsBaseline(benchmark::State& state) {
  auto const count = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    PlainModel plain;
    createPlain(plain, count);
    benchmark::DoNotOptimize(plain.blockViews.data());
    state.PauseTiming();
    plain = PlainModel();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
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
  if (n % kBatch != 0) timer.stop();
  double const baseline = baselineSecondsPerUnit(kBatch, [] {
    auto plain = std::make_unique<PlainModel>();
    PlainBlockView bv;
    for (std::size_t i = 0; i < kBatch; ++i) {
      geometry::Rect2D const next = rectOf(double(i & 1));
      if (next == bv.rect) continue;
      plain->rectUndo.emplace_back(&bv, bv.rect);
      bv.rect = next;
    }
    benchmark::DoNotOptimize(plain->rectUndo.data());
    return plain;
  });
  state.counters["ns_per_set"] = timer.secondsPerUnit(1, state) * 1e9;
  state.counters["baseline_ns"] = baseline * 1e9;
  state.counters["vs_baseline"] = timer.secondsPerUnit(1, state) / baseline;
}

void BM_SetRectOwnTransactionBaseline(benchmark::State& state) {
  PlainModel plain;
  PlainBlockView bv;
  std::size_t n = 0;
  for (auto _ : state) {
    geometry::Rect2D const next = rectOf(double(n & 1));
    if (next != bv.rect) {
      plain.rectUndo.emplace_back(&bv, bv.rect);
      bv.rect = next;
    }
    if (++n % 4096 == 0) plain.rectUndo.clear();
    benchmark::DoNotOptimize(bv.rect);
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
  PlainModel plain;
  createPlain(plain, count);
  double const baseline = baselineSecondsPerUnit(count, [&plain] {
    undoPlainCreation(plain);
    redoPlainCreation(plain);
    benchmark::DoNotOptimize(plain.blockViews.data());
    return plain.blockViews.size();
  });
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
  state.counters["ns_per_block_view"] = timer.secondsPerUnit(count, state) * 1e9;
  state.counters["baseline_ns"] = baseline * 1e9;
  state.counters["vs_baseline"] = timer.secondsPerUnit(count, state) / baseline;
}

void BM_UndoRedoBaseline(benchmark::State& state) {
  auto const count = static_cast<std::size_t>(state.range(0));
  PlainModel plain;
  createPlain(plain, count);
  for (auto _ : state) {
    undoPlainCreation(plain);
    redoPlainCreation(plain);
    benchmark::DoNotOptimize(plain.blockViews.data());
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
