// The one instantiation of the element collection templates per element class, and the
// collection factories.
#include "collections/ElementCollections.h"

// These definitions match the extern template declarations in the header, which stop other users
// from instantiating the members themselves. The base templates are listed separately because
// explicitly instantiating a class does not instantiate the members it inherits. The factory
// argument goes unused here.
#define DRAVIK_VIEW_INSTANTIATE_COLLECTIONS(T, factory)                                 \
  template class vx::zero::TypedReferenceCollection<T, std::vector<T>>;                 \
  template class vx::zero::ElementSequence<T>;                                          \
  template class vx::zero::TypedReferenceCollection<T, vx::zero::ElementHashSet<T>>;    \
  template class vx::zero::TypedReferenceCollectionWithProxies<T, vx::zero::ElementHashSet<T>>; \
  template class vx::zero::UnorderedElementSet<T>;
// Expands at global scope, since the macro names its templates by qualified name.
DRAVIK_VIEW_ELEMENT_COLLECTIONS(DRAVIK_VIEW_INSTANTIATE_COLLECTIONS)
#undef DRAVIK_VIEW_INSTANTIATE_COLLECTIONS

namespace dravik::lang::view {
namespace {
using vx::zero::collections::createElementCollection;
}  // namespace

// The signature must equal the header's declaration; a differing parameter list would define an
// overload and leave the declared factory undefined.
#define DRAVIK_VIEW_DEFINE_FACTORY(T, factory)                                                        \
  vx::zero::AbstractOwnedCollection* factory(vx::zero::ModelElement const& owner,                     \
                                             vx::zero::meta::Property const& property) {              \
    return createElementCollection<T>(owner, property);                                               \
  }
// T doubles as an unqualified class name, so each line must stand in the namespace of its class. A
// new element class needs a line here besides its row and declaration in the header.
DRAVIK_VIEW_DEFINE_FACTORY(BlockView, createBlockViewCollection)
DRAVIK_VIEW_DEFINE_FACTORY(Connectible, createConnectibleCollection)
DRAVIK_VIEW_DEFINE_FACTORY(GraphView, createGraphViewCollection)
DRAVIK_VIEW_DEFINE_FACTORY(JunctionView, createJunctionViewCollection)
DRAVIK_VIEW_DEFINE_FACTORY(NetworkView, createNetworkViewCollection)
DRAVIK_VIEW_DEFINE_FACTORY(PortView, createPortViewCollection)
DRAVIK_VIEW_DEFINE_FACTORY(SegmentEndView, createSegmentEndViewCollection)
DRAVIK_VIEW_DEFINE_FACTORY(SegmentView, createSegmentViewCollection)
DRAVIK_VIEW_DEFINE_FACTORY(TerminatorView, createTerminatorViewCollection)

namespace style {
// Style is declared in the nested namespace, and so is its factory; createElementCollection is
// still found through the enclosing one.
DRAVIK_VIEW_DEFINE_FACTORY(Style, createStyleCollection)
}  // namespace style
#undef DRAVIK_VIEW_DEFINE_FACTORY

}  // namespace dravik::lang::view
