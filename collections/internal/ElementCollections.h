// The element collections of an element class: the factory that makes the collection of a
// many-valued property, and the declaration and the one instantiation of the collection templates
// and of the factory, which each element class states with its own sources.
#pragma once

#include "metamodel/Export.h"
#include "collections/ElementSequence.h"
#include "collections/UnorderedElementSet.h"
#include "metamodel/internal/TypeFactories.h"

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

// The collection templates of Namespace::Class, each a template class or an extern template class
// as Keyword is "template" or "extern template".
#define DRAVIK_VIEW_ELEMENT_COLLECTION_TEMPLATES(Keyword, Namespace, Class)                                       \
  Keyword class vx::zero::TypedReferenceCollection<Namespace::Class, std::vector<Namespace::Class>>;              \
  Keyword class vx::zero::ElementSequence<Namespace::Class>;                                                      \
  Keyword class vx::zero::TypedReferenceCollection<Namespace::Class, vx::zero::ElementHashSet<Namespace::Class>>; \
  Keyword class vx::zero::TypedReferenceCollectionWithProxies<Namespace::Class,                                   \
                                                              vx::zero::ElementHashSet<Namespace::Class>>;        \
  Keyword class vx::zero::UnorderedElementSet<Namespace::Class>;

// The instances live in the source of the element class; the factory is declared with the
// metamodel's type factories.
#define DRAVIK_VIEW_DECLARE_ELEMENT_COLLECTIONS(Namespace, Class) \
  DRAVIK_VIEW_ELEMENT_COLLECTION_TEMPLATES(extern template, Namespace, Class)

// In the source of the element class, at namespace scope: the instances and the collection factory.
#define DRAVIK_VIEW_DEFINE_ELEMENT_COLLECTIONS(Namespace, Class, factory)          \
  DRAVIK_VIEW_ELEMENT_COLLECTION_TEMPLATES(template, Namespace, Class)             \
  namespace Namespace {                                                            \
  DRAVIK_VIEW_COLLECTION_FACTORY(factory) {                                        \
    return vx::zero::collections::createElementCollection<Class>(owner, property); \
  }                                                                                \
  }
