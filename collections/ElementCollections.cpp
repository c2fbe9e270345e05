// The one instantiation of the element collection templates per element class, and the
// collection factories.
#include "collections/ElementCollections.h"

#define DRAVIK_VIEW_DEFINE_COLLECTIONS(Namespace, Class, factory)                                   \
  template class vx::zero::TypedReferenceCollection<Namespace::Class, std::vector<Namespace::Class>>; \
  template class vx::zero::ElementSequence<Namespace::Class>;                                        \
  template class vx::zero::TypedReferenceCollection<Namespace::Class,                                \
                                                    vx::zero::ElementHashSet<Namespace::Class>>;     \
  template class vx::zero::TypedReferenceCollectionWithProxies<Namespace::Class,                     \
                                                               vx::zero::ElementHashSet<Namespace::Class>>; \
  template class vx::zero::UnorderedElementSet<Namespace::Class>;                                    \
  namespace Namespace {                                                                              \
  vx::zero::AbstractOwnedCollection* factory(vx::zero::ModelElement const& owner,                    \
                                             vx::zero::meta::Property const& property) {             \
    return vx::zero::collections::createElementCollection<Class>(owner, property);                  \
  }                                                                                                  \
  }
DRAVIK_VIEW_ELEMENT_COLLECTIONS(DRAVIK_VIEW_DEFINE_COLLECTIONS)
#undef DRAVIK_VIEW_DEFINE_COLLECTIONS
