// The element collections of the ten element classes: the ordered sequence and the unordered set
// of each, instantiated once in the library, and the collection factory of each class that the
// metamodel build registers with the meta registry.
#pragma once

#include "collections/ElementSequence.h"
#include "collections/UnorderedElementSet.h"
#include "elements/BlockView.h"
#include "elements/Connectible.h"
#include "elements/GraphView.h"
#include "elements/JunctionView.h"
#include "elements/NetworkView.h"
#include "elements/PortView.h"
#include "elements/SegmentEndView.h"
#include "elements/SegmentView.h"
#include "elements/Style.h"
#include "elements/TerminatorView.h"

// X(qualified handle class, factory name), one row per element class.
#define DRAVIK_VIEW_ELEMENT_COLLECTIONS(X)                                  \
  X(dravik::lang::view::BlockView, createBlockViewCollection)              \
  X(dravik::lang::view::Connectible, createConnectibleCollection)          \
  X(dravik::lang::view::GraphView, createGraphViewCollection)              \
  X(dravik::lang::view::JunctionView, createJunctionViewCollection)        \
  X(dravik::lang::view::NetworkView, createNetworkViewCollection)          \
  X(dravik::lang::view::PortView, createPortViewCollection)                \
  X(dravik::lang::view::SegmentEndView, createSegmentEndViewCollection)    \
  X(dravik::lang::view::SegmentView, createSegmentViewCollection)          \
  X(dravik::lang::view::TerminatorView, createTerminatorViewCollection)    \
  X(dravik::lang::view::style::Style, createStyleCollection)

namespace vx::zero::collections {

// The collection of a many-valued property whose element class is T: an ElementSequence for an
// ordered property (unique flag copied from the property, no opposite end, no filter), else an
// UnorderedElementSet (no opposite end, no proxy map yet). The caller owns the result.
template <class T>
AbstractOwnedCollection* createElementCollection(ModelElement const& owner, meta::Property const& property) {
  if (property && property->isOrdered())
    return new ElementSequence<T>(owner.get(), property->isUnique(), property.get(), nullptr);
  return new UnorderedElementSet<T>(owner.get(), property.get());
}

}  // namespace vx::zero::collections

#define DRAVIK_VIEW_DECLARE_COLLECTIONS(T, factory)                                             \
  extern template class vx::zero::TypedReferenceCollection<T, std::vector<T>>;                 \
  extern template class vx::zero::ElementSequence<T>;                                          \
  extern template class vx::zero::TypedReferenceCollection<T, vx::zero::ElementHashSet<T>>;    \
  extern template class vx::zero::TypedReferenceCollectionWithProxies<T, vx::zero::ElementHashSet<T>>; \
  extern template class vx::zero::UnorderedElementSet<T>;
DRAVIK_VIEW_ELEMENT_COLLECTIONS(DRAVIK_VIEW_DECLARE_COLLECTIONS)
#undef DRAVIK_VIEW_DECLARE_COLLECTIONS

namespace dravik::lang::view {
vx::zero::AbstractOwnedCollection* createBlockViewCollection(vx::zero::ModelElement const& owner, vx::zero::meta::Property const& property);
vx::zero::AbstractOwnedCollection* createConnectibleCollection(vx::zero::ModelElement const& owner, vx::zero::meta::Property const& property);
vx::zero::AbstractOwnedCollection* createGraphViewCollection(vx::zero::ModelElement const& owner, vx::zero::meta::Property const& property);
vx::zero::AbstractOwnedCollection* createJunctionViewCollection(vx::zero::ModelElement const& owner, vx::zero::meta::Property const& property);
vx::zero::AbstractOwnedCollection* createNetworkViewCollection(vx::zero::ModelElement const& owner, vx::zero::meta::Property const& property);
vx::zero::AbstractOwnedCollection* createPortViewCollection(vx::zero::ModelElement const& owner, vx::zero::meta::Property const& property);
vx::zero::AbstractOwnedCollection* createSegmentEndViewCollection(vx::zero::ModelElement const& owner, vx::zero::meta::Property const& property);
vx::zero::AbstractOwnedCollection* createSegmentViewCollection(vx::zero::ModelElement const& owner, vx::zero::meta::Property const& property);
vx::zero::AbstractOwnedCollection* createTerminatorViewCollection(vx::zero::ModelElement const& owner, vx::zero::meta::Property const& property);
}  // namespace dravik::lang::view

namespace dravik::lang::view::style {
vx::zero::AbstractOwnedCollection* createStyleCollection(vx::zero::ModelElement const& owner, vx::zero::meta::Property const& property);
}  // namespace dravik::lang::view::style
