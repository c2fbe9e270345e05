// The abstract element class Connectible: its property table, accessors, element operations,
// builder part, query terms and element collections.
#include "elements/Connectible.h"

#include "elements/internal/DescriptorChecks.h"
#include "elements/ElementClasses.h"
#include "elements/internal/ElementCollectionInstances.h"
#include "elements/internal/ElementBoxing.h"
#include "elements/internal/ElementOperations.h"

namespace dravik::lang::view {

// Ties the element's Location to its metamodel property through one table row, which names the
// live field, the old value kept in Storage and the value pending in a builder. The setter, the
// builder part and the construction chain all work from this row or its list. During construction
// the Location is copied straight from the builder part, while later changes go through
// setLocation.
struct ConnectibleImpl::Properties {
  struct Location : elements::ValueProperty<Location> {
    static constexpr std::uint64_t index = 1;
    static constexpr auto slot = &elements::Package::property_Connectible_Location;
    static constexpr auto field = &ConnectibleImpl::m_Location;
    static constexpr auto old = &Storage::m_Location;
    static constexpr auto pending = &BuilderImpl::m_Location;
  };
  using List = elements::PropertyList<Location>;
};
static_assert(elements::checks::agreesWithMetamodel<&elements::Package::class_Connectible, ConnectibleImpl,
                                                    ConnectibleImpl::Properties::List>);

vx::zero::meta::Class const& Connectible::metaClass() { return elements::package().class_Connectible; }

void const* Connectible::Uuid() { return elements::identityToken<Connectible>(); }

ConnectibleImpl::ConnectibleImpl(vx::zero::Model const& model, boost::uuids::uuid const& uuid) : Base(model, uuid) {}

// For this root class the part's back reference is the framework builder itself, so the base gets
// it without a further step along the chain.
ConnectibleImpl::ConnectibleImpl(BuilderImpl& part, boost::uuids::uuid const& uuid)
    : Base(part.frameworkBuilder(), uuid), m_Location(Properties::Location::pendingValue(part)) {}

void ConnectibleImpl::setLocation(geometry::Point2D const& location) { Properties::Location::set(*this, location); }

Connectible ConnectibleImpl::This() const { return Connectible(&elements::writable(*this)); }

DRAVIK_VIEW_DEFINE_ELEMENT_OPERATIONS(Connectible, ConnectibleImpl)
DRAVIK_VIEW_DEFINE_BUILDER_CHAIN_MEMBERS(ConnectibleImpl)

geometry::Point2D ConnectibleImpl::BuilderImpl::getLocation() const {
  return Properties::Location::pendingValue(*this);
}

// Taking Location yields its index, 1, and finishSetOrAdd then sets bit 1; a result of -1 passes
// the property on to the layer below.
int ConnectibleImpl::BuilderImpl::doSetOrAdd(vx::zero::meta::Property const& property, vx::zero::Value const& value) {
  return elements::builderSetOrAdd<Properties::List>(*this, property, value);
}

int ConnectibleImpl::BuilderImpl::doSetOrAdd(vx::zero::meta::Property const& property, elements::ChildBuilder& child) {
  return elements::builderSetOrAdd<Properties::List>(*this, property, child);
}

// The term table is empty because termsAgree skips datatype properties such as Location, so this
// expands to the two checks and the Constrainables constructors, with no getters.
DRAVIK_VIEW_DEFINE_QUERY_TERMS(Connectible)

}  // namespace dravik::lang::view

DRAVIK_VIEW_DEFINE_ELEMENT_BOXING(dravik::lang::view::Connectible)
DRAVIK_VIEW_DEFINE_ELEMENT_COLLECTIONS(dravik::lang::view, Connectible, createConnectibleCollection)
