// Helpers shared by the element collection templates: typed handles from untyped ones, the
// usability and class tests of offered elements, and the errors the collections raise.
//
// An element handle class T, as the templates use it: `typename T::Impl` (derived from
// vx::zero::ModelElement::Impl), an explicit constructor from `T::Impl*` that adds a reference,
// `get()`, `explicit operator bool` (set and alive) and the static `T::metaClass()`.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

#include "metamodel/Messages.h"
#include "platform/vx0/Downcast.h"
#include "platform/vx0/ReferenceCollection.h"

namespace vx::zero::collections {

// A T handle to the same element, or an empty one when the element is not of T's kind.
template <class T>
T typedHandle(ModelElementImpl* element) {
  return T(downcast<typename T::Impl>(element));
}
template <class T>
T typedHandle(ModelElement const& element) {
  return typedHandle<T>(element.get());
}

// An untyped handle to the element of a T handle (reference added).
template <class T>
ModelElement untyped(T const& element) {
  return ModelElement(static_cast<ModelElementImpl*>(element.get()));
}

// Set and alive: the test of the element handles' operator bool.
inline bool isUsable(ModelElementImpl const* element) noexcept { return element != nullptr && element->isAlive(); }

// Whether the element's class is T's class or one of its subclasses.
template <class T>
bool conformsToElementClass(ModelElementImpl const* element) {
  if (element == nullptr) return false;
  meta::Class const& elementClass = element->getMetaClass();
  meta::Type const collectionClass(T::metaClass());
  return elementClass && collectionClass && elementClass->conformsTo(collectionClass);
}

inline std::u16string qualifiedNameOf(meta::Class const& metaClass) {
  return metaClass ? metaClass->getQualifiedName() : std::u16string();
}

// "CannotAddIncompatibleTypes" with the offered element's class and T's class.
template <class T>
[[noreturn]] void raiseIncompatibleElement(ModelElementImpl const& element) {
  reportException(vx0::messages::CannotAddIncompatibleTypes(qualifiedNameOf(element.getMetaClass()),
                                                            qualifiedNameOf(T::metaClass())));
}

// The admission test of the generic interfaces. An offered element that is usable and of T's
// class (or a subclass) gives a T handle to it; an unusable one gives an empty handle; a usable
// element of another class raises "CannotAddIncompatibleTypes" before anything changes.
template <class T>
T admitElement(ModelElement const& element) {
  if (!isUsable(element.get())) return T();
  if (!conformsToElementClass<T>(element.get())) raiseIncompatibleElement<T>(*element);
  return typedHandle<T>(element);
}
// The same test for the questions (contains, index of), answering with an empty handle instead
// of raising.
template <class T>
T admitElementQuietly(ModelElement const& element) {
  if (!isUsable(element.get()) || !conformsToElementClass<T>(element.get())) return T();
  return typedHandle<T>(element);
}

// Index checks of the generic interfaces: an index from outside the library that names no slot
// is refused before anything changes.
inline void checkIndexBelow(unsigned long index, std::size_t size, char const* operation) {
  if (index >= size)
    throw std::out_of_range(std::string(operation) + ": index " + std::to_string(index) +
                            " is out of range for a collection of " + std::to_string(size) + " elements");
}
inline void checkIndexAtMost(unsigned long index, std::size_t size, char const* operation) {
  if (index > size)
    throw std::out_of_range(std::string(operation) + ": index " + std::to_string(index) +
                            " is out of range for insertion into a collection of " + std::to_string(size) +
                            " elements");
}

// The model's event log of the collection's owner, when it records.
inline EventLog* recordingLog(ModelElementImpl const* owner) {
  if (owner == nullptr) return nullptr;
  ModelImpl* model = owner->getModelImpl();
  return model && model->getEventLog().enabled() ? &model->getEventLog() : nullptr;
}

}  // namespace vx::zero::collections
