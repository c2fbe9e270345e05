// Appending N points to a primitive sequence and adding N points to a primitive set, each change
// one collection change inside one transaction (as a builder fills the waypoints of a segment
// view), against a plain vector and a plain set. The cost per item must not grow with N.
#include <benchmark/benchmark.h>

#include <memory>
#include <set>
#include <vector>

#include "collections/PrimitiveCollections.h"
#include "metamodel/MetaPackageDravik_lang_view.h"
#include "metamodel/values/ValueBoxing.h"

namespace {

using namespace vx::zero;
using dravik::lang::view::geometry::Point2D;

// Owner of the measured collections: one plain element in its own model. The model is declared
// before the element because the constructor passes it to the element, and members are initialised
// in declaration order.
struct Owner {
  Model model = Model::create();
  ModelElement element;
  Owner() {
    // The handle takes the new element before notifyCreated runs, so a reference to it is already
    // held during that call.
    element = ModelElement(new ModelElementImpl(model, newRandomUuid()));
    element->notifyCreated();
  }
};

void BM_PrimitiveSequencePushBack(benchmark::State& state) {
  auto const count = static_cast<std::size_t>(state.range(0));
  auto const& package = *MetaPackageDravik_lang_view::getInstance();
  Owner owner;
  for (auto _ : state) {
    // Each iteration starts with an empty sequence. It is built, and at the end of the loop body
    // destroyed, while the clock runs, so the time covers more than the appends.
    PrimitiveSequence<Point2D> points(ModelElement::CollectionPrivateTag{}, owner.element.get(),
                                      package.property_SegmentView_Waypoints.get());
    // One transaction spans all N appends, and its commit is timed too, so its fixed cost is
    // spread over N items.
    auto transaction = owner.model->beginTransaction(false);
    for (std::size_t i = 0; i < count; ++i) points.push_back(Point2D{static_cast<double>(i), 1.0});
    transaction.commit(boost::none);
    if (points.size() != count) state.SkipWithError("points were lost");
    state.PauseTiming();
    // Without this the undo history of earlier iterations would stay in the shared model and pile
    // up; clearing it is kept out of the measured time.
    owner.model->clearUndoHistory();
    state.ResumeTiming();
  }
  // Counts points, not iterations: 50 iterations at N = 1000 give 50,000 items, so the rates of
  // different sizes compare directly.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(count));
}

void BM_PrimitiveSetAdd(benchmark::State& state) {
  auto const count = static_cast<std::size_t>(state.range(0));
  auto const& package = *MetaPackageDravik_lang_view::getInstance();
  meta::Type const type(package.datatype_Point2D);
  Owner owner;
  for (auto _ : state) {
    PrimitiveSet<Point2D> points(ModelElement::CollectionPrivateTag{}, owner.element.get(), nullptr);
    auto transaction = owner.model->beginTransaction(false);
    // The x values 0, 1, 2 and so on make every point distinct, so the set has no duplicate to
    // drop and its size must equal count. Boxing each point into a value is part of the timed
    // work.
    for (std::size_t i = 0; i < count; ++i)
      points.genericAdd(
          dravik::lang::view::values::makeSingleValue<Point2D>(type, Point2D{static_cast<double>(i), 1.0}));
    transaction.commit(boost::none);
    if (points.size() != count) state.SkipWithError("points were lost");
    state.PauseTiming();
    owner.model->clearUndoHistory();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(count));
}

// The vector reserves nothing, so its regrowth is timed as well.
void BM_BaselinePointVector(benchmark::State& state) {
  auto const count = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    std::vector<Point2D> points;
    for (std::size_t i = 0; i < count; ++i) points.push_back(Point2D{static_cast<double>(i), 1.0});
    benchmark::DoNotOptimize(points.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(count));
}

// A std::set insert takes logarithmic time and allocates a node, so even this baseline's cost per
// item rises slowly with N.
void BM_BaselinePointSet(benchmark::State& state) {
  auto const count = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    std::set<Point2D> points;
    for (std::size_t i = 0; i < count; ++i) points.insert(Point2D{static_cast<double>(i), 1.0});
    benchmark::DoNotOptimize(points.size());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(count));
}

// The reported time is for a whole fill: with a flat cost per item, N = 10000 takes about 100
// times as long as N = 100.
BENCHMARK(BM_PrimitiveSequencePushBack)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BaselinePointVector)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrimitiveSetAdd)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BaselinePointSet)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
