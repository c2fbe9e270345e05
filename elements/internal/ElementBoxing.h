// The framework value-box functions of the element handle classes (one family, instantiated per
// class): the payload functions (deleter, cloner, comparator, hasher) of a boxed handle, the
// check that a value holds an element of the class, the typed read and the element value.
//
// Each handle class's header expands DRAVIK_VIEW_DECLARE_ELEMENT_BOXING (ElementDeclarations.h)
// right after the class, so that no unit takes the framework's generic payload functions for it
// by mistake; its source expands DRAVIK_VIEW_DEFINE_ELEMENT_BOXING.
#pragma once

#include <cstdint>

#include "elements/ElementDeclarations.h"

namespace dravik::lang::view::elements::boxing {

// Null ignored; otherwise the handle's reference is released and the handle freed.
template <class H>
void deleteHandle(void* payload) {
  delete static_cast<H*>(payload);
}

// Null gives null; otherwise a new handle on the same element (reference added).
template <class H>
void* cloneHandle(void const* payload) {
  return payload ? new H(*static_cast<H const*>(payload)) : nullptr;
}

// Equal when both payloads are absent, or both hold the same element implementation.
template <class H>
bool compareHandles(void const* a, void const* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return static_cast<H const*>(a)->get() == static_cast<H const*>(b)->get();
}

// 0 for an absent payload or an empty handle; otherwise the framework's UUID hash of the element,
// which a reference keeps alive while it is read.
template <class H>
std::uint64_t hashHandle(void const* payload) {
  if (payload == nullptr) return 0;
  H const held = *static_cast<H const*>(payload);
  if (held.get() == nullptr) return 0;
  return vx::zero::services::hashers::VX0Hasher::hash(held->getUuid());
}

}  // namespace dravik::lang::view::elements::boxing

#define DRAVIK_VIEW_DEFINE_ELEMENT_BOXING(H)                                             \
  namespace vx::zero {                                                                   \
  template <>                                                                            \
  void Value::genericDeleter<H>(void* payload) {                                         \
    ::dravik::lang::view::elements::boxing::deleteHandle<H>(payload);                    \
  }                                                                                      \
  template <>                                                                            \
  void* Value::genericCloner<H>(void const* payload) {                                   \
    return ::dravik::lang::view::elements::boxing::cloneHandle<H>(payload);              \
  }                                                                                      \
  template <>                                                                            \
  bool Value::genericComparator<H>(void const* a, void const* b) {                       \
    return ::dravik::lang::view::elements::boxing::compareHandles<H>(a, b);              \
  }                                                                                      \
  template <>                                                                            \
  std::uint64_t Value::genericHasher<H>(void const* payload) {                           \
    return ::dravik::lang::view::elements::boxing::hashHandle<H>(payload);               \
  }                                                                                      \
  template <>                                                                            \
  void Value::checkCompatible<H>() const {                                               \
    ::dravik::lang::view::values::checkElementValue(*this, H::metaClass());              \
  }                                                                                      \
  template <>                                                                            \
  H Value::getValue<H>() const {                                                         \
    return ::dravik::lang::view::values::elementFromValue<H>(*this, H::metaClass());     \
  }                                                                                      \
  template <>                                                                            \
  Value Value::createElementValue<H>(meta::Property const& property, H const& element) { \
    return ::dravik::lang::view::elements::makeElementValue(property, element);          \
  }                                                                                      \
  }
