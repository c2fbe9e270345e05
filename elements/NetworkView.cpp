// The element class NetworkView: its property table, accessors, element operations, builder,
// query terms, builder factory and element collections.
#include "elements/NetworkView.h"

#include "elements/internal/DescriptorChecks.h"
#include "elements/ElementClasses.h"
#include "elements/internal/ElementCollectionInstances.h"
#include "elements/internal/ElementBoxing.h"
#include "elements/internal/ElementOperations.h"

namespace dravik::lang::view {

// Describes the four properties of a network view as compile-time descriptors and leaves the work
// on them to shared templates. Each descriptor ties an index to a metamodel slot; all but the
// container link also name the members that hold the current value, the old value in Storage and
// the pending value in BuilderImpl. The accessors forward to the descriptor of their property. The
// list that closes the struct feeds the metamodel check, the creation of eager collections and the
// builder's lookup, so a new property needs both a descriptor and an entry there.
struct NetworkViewImpl::Properties {
  using Package = elements::Package;

  // Made with the element: its property is not sparse.
  struct SegmentViews : elements::ManyContainment<SegmentViews> {
    using Element = SegmentView;
    // Indexes run from 1 to 4 here, matching highestIndex; the builder's propertyCount is 4 + 1 =
    // 5 because index 0 is counted too.
    static constexpr std::uint64_t index = 1;
    static constexpr auto slot = &Package::property_NetworkView_SegmentViews;
    static constexpr auto opposite = &Package::property_SegmentView_NetworkView;
    // Goes with the constructors, which both make this collection. Its field is therefore not
    // mutable, while the lazy m_SegmentEndViews has to be, since a const getter may fill it.
    static constexpr bool lazy = false;
    static constexpr bool containment = true;
    static constexpr auto field = &NetworkViewImpl::m_SegmentViews;
    static constexpr auto old = &Storage::m_SegmentViews;
    static constexpr auto pending = &BuilderImpl::m_SegmentViews;
  };
  // Lazy (sparse), not unique, and without opposite: the collection records a child's
  // containment through the framework, since a segment end has no property pointing back.
  struct SegmentEndViews : elements::ManyContainment<SegmentEndViews> {
    using Element = SegmentEndView;
    static constexpr std::uint64_t index = 2;
    static constexpr auto slot = &Package::property_NetworkView_SegmentEndViews;
    static constexpr std::nullptr_t opposite = nullptr;
    static constexpr bool lazy = true;
    static constexpr bool containment = true;
    static constexpr auto field = &NetworkViewImpl::m_SegmentEndViews;
    static constexpr auto old = &Storage::m_SegmentEndViews;
    static constexpr auto pending = &BuilderImpl::m_SegmentEndViews;
  };
  struct Network : elements::PlainReference<Network> {
    // Neither an opposite nor containment is named: the network view only points at the syntax
    // network and does not own it.
    static constexpr std::uint64_t index = 3;
    static constexpr auto slot = &Package::property_NetworkView_Network;
    static constexpr auto field = &NetworkViewImpl::m_Network;
    static constexpr auto old = &Storage::m_Network;
    static constexpr auto pending = &BuilderImpl::m_Network;
  };
  // Not taken by the builder: setOrAdd of it goes to the framework.
  struct GraphView : elements::ContainerLink<GraphView> {
    using Container = view::GraphView;
    // Container above is written view::GraphView because the bare name means this descriptor here.
    // No field, old or pending member follows, as NetworkViewImpl and its BuilderImpl declare none
    // for the container.
    static constexpr std::uint64_t index = 4;
    static constexpr auto slot = &Package::property_NetworkView_GraphView;
    static constexpr auto opposite = &Package::property_GraphView_NetworkViews;
  };
  using List = elements::PropertyList<SegmentViews, SegmentEndViews, Network, GraphView>;
};
// Ties the list to class_NetworkView at compile time, so a descriptor that disagrees with the
// metamodel stops the build. Change the metamodel, highestIndex and the descriptors together.
static_assert(elements::checks::agreesWithMetamodel<&elements::Package::class_NetworkView, NetworkViewImpl,
                                                    NetworkViewImpl::Properties::List>);

// --- handle ---

vx::zero::meta::Class const& NetworkView::metaClass() { return elements::package().class_NetworkView; }

NetworkView NetworkView::create(vx::zero::Model const& model, boost::uuids::uuid const& uuid) {
  return elements::createElement<NetworkView>(model, uuid);
}

void const* NetworkView::Uuid() { return elements::identityToken<NetworkView>(); }

// --- implementation ---

NetworkViewImpl::NetworkViewImpl(vx::zero::Model const& model, boost::uuids::uuid const& uuid) : Base(model, uuid) {
  // Has to run in both constructors, because the SegmentViews getters do not create the collection
  // on demand. SegmentEndViews is marked lazy and stays null until it is first used.
  elements::createEagerCollections<Properties::List>(*this);
}

// The base class is the framework's own, so it takes the framework builder rather than the part of
// another element class. Nothing pending is read in the body: the network and the children are
// still unset when this constructor returns.
NetworkViewImpl::NetworkViewImpl(BuilderImpl& part, boost::uuids::uuid const& uuid)
    : Base(part.frameworkBuilder(), uuid) {
  elements::createEagerCollections<Properties::List>(*this);
}

NetworkViewImpl::SegmentViewSequence* NetworkViewImpl::getSegmentViews() const {
  return Properties::SegmentViews::get(*this);
}
// Makes the same call as the const getter, so that one too hands out a collection that can be
// changed.
NetworkViewImpl::SegmentViewSequence* NetworkViewImpl::getSegmentViewsMutable() {
  return Properties::SegmentViews::get(*this);
}
bool NetworkViewImpl::hasSegmentViews() const { return Properties::SegmentViews::has(*this); }
SegmentView NetworkViewImpl::createIntoSegmentViews(SegmentView::BuilderWrapper wrapper,
                                                    boost::uuids::uuid const& uuid) {
  // The wrapper only carries the builder this far; the template argument sets the handle type that
  // comes back.
  return Properties::SegmentViews::createInto<SegmentView>(*this, wrapper.builder(), uuid);
}

// May create and load the collection although it is const, so a plain read can write
// m_SegmentEndViews.
NetworkViewImpl::SegmentEndViewSequence* NetworkViewImpl::getSegmentEndViews() const {
  return Properties::SegmentEndViews::get(*this);
}
NetworkViewImpl::SegmentEndViewSequence* NetworkViewImpl::getSegmentEndViewsMutable() {
  return Properties::SegmentEndViews::get(*this);
}
bool NetworkViewImpl::hasSegmentEndViews() const { return Properties::SegmentEndViews::has(*this); }
SegmentEndView NetworkViewImpl::createIntoSegmentEndViews(SegmentEndView::BuilderWrapper wrapper,
                                                          boost::uuids::uuid const& uuid) {
  // SegmentEndView is abstract and has no Builder of its own. The wrapped builder decides the
  // concrete class, and the caller gets it back as the base handle.
  return Properties::SegmentEndViews::createInto<SegmentEndView>(*this, wrapper.builder(), uuid);
}

syntax::Network NetworkViewImpl::getNetwork() const { return Properties::Network::get(*this); }
bool NetworkViewImpl::hasNetwork() const { return Properties::Network::has(*this); }
void NetworkViewImpl::basicSetNetwork(syntax::Network const& network) { Properties::Network::basicSet(*this, network); }
void NetworkViewImpl::setNetwork(syntax::Network const& network) { Properties::Network::set(*this, network); }

GraphView NetworkViewImpl::getGraphView() const { return Properties::GraphView::get(*this); }
bool NetworkViewImpl::hasGraphView() const { return Properties::GraphView::has(*this); }
void NetworkViewImpl::basicSetGraphView(GraphView const& graphView) {
  Properties::GraphView::basicSet(*this, graphView);
}
void NetworkViewImpl::setGraphView(GraphView const& graphView) { Properties::GraphView::set(*this, graphView); }

// The handle needs a non-const element, hence elements::writable. A handle obtained from a const
// method can therefore still change the element.
NetworkView NetworkViewImpl::This() const { return NetworkView(&elements::writable(*this)); }

// These definitions belong in this file because the header only declares Properties; its members
// are known from here on.
DRAVIK_VIEW_DEFINE_ELEMENT_OPERATIONS(NetworkView, NetworkViewImpl)
DRAVIK_VIEW_DEFINE_BUILDER_CHAIN_MEMBERS(NetworkViewImpl)

// --- builder ---

int NetworkViewImpl::BuilderImpl::doSetOrAdd(vx::zero::meta::Property const& property, vx::zero::Value const& value) {
  // Looks the property up in the list. Network is the one property whose pending member is a plain
  // handle rather than a vector of child builders.
  return elements::builderSetOrAdd<Properties::List>(*this, property, value);
}

int NetworkViewImpl::BuilderImpl::doSetOrAdd(vx::zero::meta::Property const& property, elements::ChildBuilder& child) {
  // Serves the two containments, whose pending vectors hold child builders. The child comes by
  // non-const reference, so it can be moved into its vector instead of copied.
  return elements::builderSetOrAdd<Properties::List>(*this, property, child);
}

NetworkView::Builder::Builder(vx::zero::Model const& model) : NetworkViewImpl::BuilderBase<Builder>(model) {}

NetworkView::Builder::Builder() = default;

// The caller owns the result and sees it as the framework's base type, so factories of different
// element classes share one signature.
std::unique_ptr<vx::zero::ModelElement::Builder> createNetworkViewBuilder(vx::zero::Model const& model) {
  return elements::makeBuilder<NetworkView>(model);
}

// --- query terms ---

DRAVIK_VIEW_DEFINE_QUERY_TERMS(NetworkView)

}  // namespace dravik::lang::view

// Stands outside the namespace and takes the fully qualified class name; the macro after it
// receives the namespace as an argument of its own.
DRAVIK_VIEW_DEFINE_ELEMENT_BOXING(dravik::lang::view::NetworkView)
DRAVIK_VIEW_DEFINE_ELEMENT_COLLECTIONS(dravik::lang::view, NetworkView, createNetworkViewCollection)
