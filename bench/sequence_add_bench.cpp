// Adding N elements to one unique containment sequence whose opposite end is single-valued (the
// ports of a block), against the same bookkeeping on plain structs with a vector and back
// pointers. The duplicate test reads the element's own end, so the cost per element must not
// grow with N.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

#include "elements/ElementClasses.h"
#include "metamodel/MetaPackageDravik_lang_view.h"
#include "metamodel/values/ValueBoxing.h"

namespace {

using namespace vx::zero;
namespace view = dravik::lang::view;

// A port view whose BlockView end is the container property, as the element classes keep it.
class BenchPortImpl : public view::PortViewImpl {
 public:
  using PortViewImpl::PortViewImpl;

  Value getPropertyValue(meta::Property const& property, ReflectionPrivateTag const& tag) const override {
    if (property != package().property_PortView_BlockView) return PortViewImpl::getPropertyValue(property, tag);
    return view::values::makeElementValue(property, ModelElement(container()));
  }
  void inverseAdd(ModelElement const& other, meta::Property const& property) override {
    if (property != package().property_PortView_BlockView) return PortViewImpl::inverseAdd(other, property);
    basicSetContainer(other.get(), package().property_BlockView_PortViews, NO_INDEX);
  }
  void detach() { basicSetContainer(nullptr, meta::Property(), NO_INDEX); }

 private:
  static MetaPackageDravik_lang_view const& package() { return *MetaPackageDravik_lang_view::getInstance(); }
};

// N port views, made once per size (creating elements is not what is measured).
struct Ports {
  Model model = Model::create();
  std::vector<view::PortView> ports;
};
Ports& portsOf(std::size_t count) {
  static std::map<std::size_t, std::unique_ptr<Ports>> made;
  auto& entry = made[count];
  if (!entry) {
    entry = std::make_unique<Ports>();
    entry->ports.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      auto* impl = new BenchPortImpl(entry->model, newRandomUuid());
      entry->ports.emplace_back(impl);
      impl->notifyCreated();
    }
  }
  return *entry;
}

void BM_SequenceAdd(benchmark::State& state) {
  auto const count = static_cast<std::size_t>(state.range(0));
  auto const& package = *MetaPackageDravik_lang_view::getInstance();
  Ports& ports = portsOf(count);
  for (auto _ : state) {
    state.PauseTiming();
    auto* block = new view::BlockViewImpl(ports.model, newRandomUuid());
    view::BlockView owner(block);
    block->notifyCreated();
    auto sequence = std::make_unique<ElementSequence<view::PortView>>(
        block, true, package.property_BlockView_PortViews.get(), package.property_PortView_BlockView.get());
    state.ResumeTiming();

    for (view::PortView const& port : ports.ports) sequence->collectionAddElement(port);

    state.PauseTiming();
    if (sequence->size() != count) state.SkipWithError("elements were lost");
    sequence.reset();
    for (view::PortView const& port : ports.ports) static_cast<BenchPortImpl*>(port.get())->detach();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(count));
}

// The same bookkeeping on plain structs: a vector of children and a back pointer each.
struct BaselineBlock;
struct BaselinePort {
  BaselineBlock* block = nullptr;
};
struct BaselineBlock {
  std::vector<BaselinePort*> ports;
  void add(BaselinePort* port) {
    if (port->block == this) return;  // the single-valued opposite tells membership
    ports.push_back(port);
    port->block = this;
  }
};

void BM_BaselineVectorAdd(benchmark::State& state) {
  auto const count = static_cast<std::size_t>(state.range(0));
  std::vector<BaselinePort> ports(count);
  for (auto _ : state) {
    BaselineBlock block;
    for (BaselinePort& port : ports) block.add(&port);
    benchmark::DoNotOptimize(block.ports.data());
    state.PauseTiming();
    for (BaselinePort& port : ports) port.block = nullptr;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(count));
}

BENCHMARK(BM_SequenceAdd)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BaselineVectorAdd)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
