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

// X(namespace, handle class, factory name), one row per element class.
#define DRAVIK_VIEW_ELEMENT_COLLECTIONS(X)                                            \
  X(dravik::lang::view, BlockView, createBlockViewCollection)                        \
  X(dravik::lang::view, Connectible, createConnectibleCollection)                    \
  X(dravik::lang::view, GraphView, createGraphViewCollection)                        \
  X(dravik::lang::view, JunctionView, createJunctionViewCollection)                  \
  X(dravik::lang::view, NetworkView, createNetworkViewCollection)                    \
  X(dravik::lang::view, PortView, createPortViewCollection)                          \
  X(dravik::lang::view, SegmentEndView, createSegmentEndViewCollection)              \
  X(dravik::lang::view, SegmentView, createSegmentViewCollection)                    \
  X(dravik::lang::view, TerminatorView, createTerminatorViewCollection)              \
  X(dravik::lang::view::style, Style, createStyleCollection)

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

// The instances live in the library; the factories are declared in their classes' namespaces.
#define DRAVIK_VIEW_DECLARE_COLLECTIONS(Namespace, Class, factory)                                           \
  extern template class vx::zero::TypedReferenceCollection<Namespace::Class, std::vector<Namespace::Class>>; \
  extern template class vx::zero::ElementSequence<Namespace::Class>;                                        \
  extern template class vx::zero::TypedReferenceCollection<Namespace::Class,                                \
                                                           vx::zero::ElementHashSet<Namespace::Class>>;     \
  extern template class vx::zero::TypedReferenceCollectionWithProxies<Namespace::Class,                     \
                                                                      vx::zero::ElementHashSet<Namespace::Class>>; \
  extern template class vx::zero::UnorderedElementSet<Namespace::Class>;                                    \
  namespace Namespace {                                                                                     \
  vx::zero::AbstractOwnedCollection* factory(vx::zero::ModelElement const& owner,                           \
                                             vx::zero::meta::Property const& property);                     \
  }
DRAVIK_VIEW_ELEMENT_COLLECTIONS(DRAVIK_VIEW_DECLARE_COLLECTIONS)
#undef DRAVIK_VIEW_DECLARE_COLLECTIONS
