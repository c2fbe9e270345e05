// Undo cost of containments that hold many children, against plain structs with a vector, back
// pointers and an undo log:
//   BM_FillContainment/N/road  N port views put into one block view in one transaction, through
//                              the port view's container setter (road 0, a nested bracket per
//                              child) or the collection's add (road 1); time per child flat in N.
//   BM_AddToLargeContainment/N one port view added, in its own transaction, to a block view that
//                              holds N; time per add the same for N = 100 and N = 10,000.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "elements/ElementClasses.h"
#include "metamodel/MetaPackageDravik_lang_view.h"

namespace {

using namespace vx::zero;
namespace view = dravik::lang::view;
using Clock = std::chrono::steady_clock;

std::vector<view::PortView> makePortViews(Model const& model, std::size_t count) {
  std::vector<view::PortView> made;
  made.reserve(count);
  Transaction transaction = model->beginTransaction(false);
  for (std::size_t i = 0; i < count; ++i) made.push_back(view::PortView::create(model, ElementImpl::generateNewUuid()));
  transaction.commit();
  return made;
}

// The baseline: children with a back pointer in a vector, and an undo log of what was added.
struct PlainBlockView;
struct PlainPortView {
  PlainBlockView* blockView = nullptr;
};
struct PlainBlockView {
  std::vector<PlainPortView*> portViews;
};
struct PlainUndoLog {
  std::vector<std::pair<PlainBlockView*, PlainPortView*>> added;
};
void plainAdd(PlainUndoLog& log, PlainBlockView& bv, PlainPortView& pv) {
  bv.portViews.push_back(&pv);
  pv.blockView = &bv;
  log.added.emplace_back(&bv, &pv);
}

// Seconds per child of `work` on plain structs, best of a few runs.
template <class Work>
double plainSecondsPerChild(std::size_t children, Work&& work) {
  double best = 1e9;
  for (int run = 0; run < 5; ++run) {
    auto const start = Clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best / double(children);
}

void BM_FillContainment(benchmark::State& state) {
  auto const count = static_cast<std::size_t>(state.range(0));
  bool const throughSetter = state.range(1) == 0;
  for (auto _ : state) {
    state.PauseTiming();
    Model model = Model::create();
    view::BlockView bv = view::BlockView::create(model, ElementImpl::generateNewUuid());
    std::vector<view::PortView> const ports = makePortViews(model, count);
    model->clearUndoHistory();
    state.ResumeTiming();
    Transaction transaction = model->beginTransaction(false);
    for (view::PortView const& pv : ports) {
      if (throughSetter)
        pv->setBlockView(bv);
      else
        bv->getPortViewsMutable()->collectionAddElement(pv);
    }
    transaction.commit();
    state.PauseTiming();
    benchmark::DoNotOptimize(bv->getPortViews()->size());
    model = Model();
    state.ResumeTiming();
  }
  std::vector<PlainPortView> plainPorts(count);
  double const baseline = plainSecondsPerChild(count, [&] {
    PlainUndoLog log;
    PlainBlockView bv;
    for (PlainPortView& pv : plainPorts) plainAdd(log, bv, pv);
    benchmark::DoNotOptimize(log.added.data());
  });
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
  state.counters["baseline_ns_per_child"] = baseline * 1e9;
}

void BM_AddToLargeContainment(benchmark::State& state) {
  auto const count = static_cast<std::size_t>(state.range(0));
  constexpr std::size_t kBatch = 256;  // adds timed per batch; the added children leave untimed
  Model model = Model::create();
  view::BlockView bv = view::BlockView::create(model, ElementImpl::generateNewUuid());
  {
    std::vector<view::PortView> const held = makePortViews(model, count);
    Transaction transaction = model->beginTransaction(false);
    for (view::PortView const& pv : held) pv->setBlockView(bv);
    transaction.commit();
  }
  std::vector<view::PortView> const extra = makePortViews(model, kBatch);
  model->clearUndoHistory();
  double seconds = 0;
  std::size_t adds = 0;
  for (auto _ : state) {
    auto const start = Clock::now();
    for (view::PortView const& pv : extra) pv->setBlockView(bv);
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    adds += kBatch;
    state.PauseTiming();
    {
      Transaction transaction = model->beginTransaction(false);
      bv->getPortViewsMutable()->eraseRange(count, count + kBatch);
      transaction.commit();
    }
    model->clearUndoHistory();
    state.ResumeTiming();
  }
  std::vector<PlainPortView> plainPorts(count + kBatch);
  PlainBlockView plainBv;
  PlainUndoLog plainLog;
  for (std::size_t i = 0; i < count; ++i) plainAdd(plainLog, plainBv, plainPorts[i]);
  double const baseline = plainSecondsPerChild(kBatch, [&] {
    for (std::size_t i = count; i < count + kBatch; ++i) plainAdd(plainLog, plainBv, plainPorts[i]);
    plainBv.portViews.resize(count);
    benchmark::DoNotOptimize(plainBv.portViews.data());
  });
  state.counters["ns_per_add"] = adds ? seconds / double(adds) * 1e9 : 0;
  state.counters["baseline_ns_per_add"] = baseline * 1e9;
  state.counters["vs_baseline"] = adds ? seconds / double(adds) / baseline : 0;
}

}  // namespace

BENCHMARK(BM_FillContainment)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->ArgNames({"N", "road"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddToLargeContainment)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);
