// The element class SegmentView: its property table and waypoint map, accessors, element
// operations, builder, query terms, builder factory and element collections.
#include "elements/SegmentView.h"

#include <type_traits>

#include "elements/internal/DescriptorChecks.h"
#include "elements/ElementClasses.h"
#include "elements/internal/ElementCollectionInstances.h"
#include "elements/internal/ElementBoxing.h"
#include "elements/internal/ElementOperations.h"

namespace dravik::lang::view {

// Describes the three properties of a segment view as compile-time descriptors and lets shared
// templates do the work of reading, writing and building them. The accessors further down forward
// to these descriptors, and the builder part passes the whole List on, so a property's behaviour
// is decided here. Connectibles live in a member that both constructors must fill before a getter
// runs. Waypoints live in one static map shared by the segment views of the process and keyed by
// the implementation's address, so an entry must not outlive its element.
struct SegmentViewImpl::Properties {
  using Package = elements::Package;

  // Kept out of the element, in sparse_Waypoints; equal points may repeat.
  struct Waypoints : elements::SparseSequenceProperty<Waypoints> {
    using Sequence = WaypointSequence;
    static constexpr std::uint64_t index = 1;
    static constexpr auto slot = &Package::property_SegmentView_Waypoints;
    static auto& map() { return sparse_Waypoints; }
    static constexpr auto old = &Storage::m_Waypoints;
    static constexpr auto pending = &BuilderImpl::m_Waypoints;
  };
  struct NetworkView : elements::ContainerLink<NetworkView> {
    using Container = view::NetworkView;
    static constexpr std::uint64_t index = 2;
    static constexpr auto slot = &Package::property_SegmentView_NetworkView;
    // The other side of the link is NetworkView's containment of its segments. No pending or old
    // field is named here: the container supplies the value when it adds the segment.
    static constexpr auto opposite = &Package::property_NetworkView_SegmentViews;
  };
  // Made with the element (its property is not sparse); not unique, no opposite.
  struct Connectibles : elements::ManyReference<Connectibles> {
    using Element = Connectible;
    static constexpr std::uint64_t index = 3;
    static constexpr auto slot = &Package::property_SegmentView_Connectibles;
    static constexpr std::nullptr_t opposite = nullptr;
    static constexpr bool lazy = false;
    // The segment only refers to its ends; network views contain the junctions and terminators,
    // block views the ports.
    static constexpr bool containment = false;
    static constexpr auto field = &SegmentViewImpl::m_Connectibles;
    static constexpr auto old = &Storage::m_Connectibles;
    static constexpr auto pending = &BuilderImpl::m_Connectibles;
  };
  using List = elements::PropertyList<Waypoints, NetworkView, Connectibles>;
};
// Stops the build when the check fails, so a change to the list, an index or a slot has to go
// together with the metamodel class. The highest index here is 3, which gives the builder a
// propertyCount of 4.
static_assert(elements::checks::agreesWithMetamodel<&elements::Package::class_SegmentView, SegmentViewImpl,
                                                    SegmentViewImpl::Properties::List>);

// Built when the library is loaded and never destroyed, nor are its entries freed.
elements::SparseOwningMap<SegmentViewImpl const*, SegmentViewImpl::WaypointSequence> SegmentViewImpl::sparse_Waypoints;
// With a trivial destructor nothing is run for the map at exit, so a segment view released late
// can still reach its entry. A map type that frees its memory in a destructor would not compile
// here.
static_assert(std::is_trivially_destructible_v<decltype(SegmentViewImpl::sparse_Waypoints)>,
              "a sparse map must stay usable after the library's exit handlers ran");

// --- handle ---

vx::zero::meta::Class const& SegmentView::metaClass() { return elements::package().class_SegmentView; }

SegmentView SegmentView::create(vx::zero::Model const& model, boost::uuids::uuid const& uuid) {
  return elements::createElement<SegmentView>(model, uuid);
}

void const* SegmentView::Uuid() { return elements::identityToken<SegmentView>(); }

// --- implementation ---

SegmentViewImpl::SegmentViewImpl(vx::zero::Model const& model, boost::uuids::uuid const& uuid) : Base(model, uuid) {
  elements::createEagerCollections<Properties::List>(*this);
}

SegmentViewImpl::SegmentViewImpl(BuilderImpl& part, boost::uuids::uuid const& uuid)
    : Base(part.frameworkBuilder(), uuid) {
  // Makes only the empty collection; the part's pending waypoints and connectibles are not read in
  // this body, and the collection has to exist before they are added.
  elements::createEagerCollections<Properties::List>(*this);
}

// Although const, this can insert a map entry and hands out a modifiable sequence, exactly as the
// Mutable getter does. Ask hasWaypoints first where a mere test is enough.
SegmentViewImpl::WaypointSequence* SegmentViewImpl::getWaypoints() const { return Properties::Waypoints::get(*this); }
SegmentViewImpl::WaypointSequence* SegmentViewImpl::getWaypointsMutable() { return Properties::Waypoints::get(*this); }
bool SegmentViewImpl::hasWaypoints() const { return Properties::Waypoints::has(*this); }

NetworkView SegmentViewImpl::getNetworkView() const { return Properties::NetworkView::get(*this); }
bool SegmentViewImpl::hasNetworkView() const { return Properties::NetworkView::has(*this); }
void SegmentViewImpl::basicSetNetworkView(NetworkView const& networkView) {
  Properties::NetworkView::basicSet(*this, networkView);
}
void SegmentViewImpl::setNetworkView(NetworkView const& networkView) {
  Properties::NetworkView::set(*this, networkView);
}

SegmentViewImpl::ConnectibleSequence* SegmentViewImpl::getConnectibles() const {
  return Properties::Connectibles::get(*this);
}
SegmentViewImpl::ConnectibleSequence* SegmentViewImpl::getConnectiblesMutable() {
  return Properties::Connectibles::get(*this);
}
bool SegmentViewImpl::hasConnectibles() const { return Properties::Connectibles::has(*this); }

// A handle takes a non-const implementation, so constness ends here: the handle returned from a
// const element can modify it.
SegmentView SegmentViewImpl::This() const { return SegmentView(&elements::writable(*this)); }

DRAVIK_VIEW_DEFINE_ELEMENT_OPERATIONS(SegmentView, SegmentViewImpl)
DRAVIK_VIEW_DEFINE_BUILDER_CHAIN_MEMBERS(SegmentViewImpl)

// --- builder ---

int SegmentViewImpl::BuilderImpl::doSetOrAdd(vx::zero::meta::Property const& property, vx::zero::Value const& value) {
  return elements::builderSetOrAdd<Properties::List>(*this, property, value);
}

int SegmentViewImpl::BuilderImpl::doSetOrAdd(vx::zero::meta::Property const& property, elements::ChildBuilder& child) {
  // No property in the list is a containment, so this part keeps no child builders, unlike
  // NetworkView's.
  return elements::builderSetOrAdd<Properties::List>(*this, property, child);
}

SegmentView::Builder::Builder(vx::zero::Model const& model) : SegmentViewImpl::BuilderBase<Builder>(model) {}

SegmentView::Builder::Builder() = default;

std::unique_ptr<vx::zero::ModelElement::Builder> createSegmentViewBuilder(vx::zero::Model const& model) {
  return elements::makeBuilder<SegmentView>(model);
}

// --- query terms ---

DRAVIK_VIEW_DEFINE_QUERY_TERMS(SegmentView)

}  // namespace dravik::lang::view

// Stands outside the namespace with a fully qualified name, like its declaring counterpart in the
// header.
DRAVIK_VIEW_DEFINE_ELEMENT_BOXING(dravik::lang::view::SegmentView)
DRAVIK_VIEW_DEFINE_ELEMENT_COLLECTIONS(dravik::lang::view, SegmentView, createSegmentViewCollection)
