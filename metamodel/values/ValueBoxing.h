// The framework value-box functions of the library's payload types, and the builders of the value
// forms the library creates. The value types' own declarations follow each type in its header;
// this header adds bool, double, the generic element handle vx::zero::ModelElement and the
// syntax handles, plus the helpers that every handle type shares (the element classes build
// their own handle boxes with them). Include it wherever one of these boxes is checked or read.
#pragma once

#include "metamodel/Export.h"
#include "metamodel/values/ValueTypes.h"
#include "platform/syntax/syntax.h"
#include "platform/vx0/Value.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

namespace vx::zero {

// Single boxes of the framework's primitive types "Boolean" and "Real".
template <>
void Value::checkCompatible<bool>() const;
template <>
bool Value::getValue<bool>() const;
template <>
void Value::checkCompatible<double>() const;
template <>
double Value::getValue<double>() const;

// Boxes of any element (kind empty or single, typed by a metaclass conforming to ModelElement's).
template <>
void Value::checkCompatible<ModelElement>() const;
template <>
ModelElement Value::getValue<ModelElement>() const;

// Boxes of the syntax model's elements (kind empty or single, typed by a metaclass conforming to
// the syntax class). Their payload functions are the framework's generic ones.
#define DRAVIK_VIEW_DECLARE_SYNTAX_BOXING(Name)                    \
  template <>                                                      \
  void Value::checkCompatible<dravik::lang::syntax::Name>() const; \
  template <>                                                      \
  dravik::lang::syntax::Name Value::getValue<dravik::lang::syntax::Name>() const;
DRAVIK_LANG_SYNTAX_CLASSES(DRAVIK_VIEW_DECLARE_SYNTAX_BOXING)
#undef DRAVIK_VIEW_DECLARE_SYNTAX_BOXING

// The element value of a block for `property` (see values::makeElementValue).
template <>
Value Value::createElementValue<dravik::lang::syntax::Block>(meta::Property const& property,
                                                             dravik::lang::syntax::Block const& element);

}  // namespace vx::zero

namespace dravik::lang::view::values {

// Raises "CannotCastIncompatibleTypes" naming the qualified name of the value's type, or the
// empty text when the value has no type.
[[noreturn]] DRAVIK_VIEW_API void raiseIncompatibleValue(vx::zero::ValueMeta const& head);

// The meta registry's type for a value type's qualified name, looked up afresh on every call;
// null until the metamodel is registered. Instantiated for the four value types.
template <class T>
vx::zero::meta::Type registryTypeOf();

// True when the head is a single value typed with exactly the registry's type of T.
template <class T>
bool isDataType(vx::zero::ValueMeta const& head);

// The framework's primitive types, filled once (thread-safely) from the registry on first use.
DRAVIK_VIEW_API vx::zero::meta::Type const& booleanType();
DRAVIK_VIEW_API vx::zero::meta::Type const& realType();

// --- builders of the value forms ---------------------------------------------------------------

// The value of an unset optional property: kind empty, managed, no payload, no functions.
DRAVIK_VIEW_API vx::zero::Value makeEmptyValue(vx::zero::meta::Type type);

// A single value holding a copy of `item`, with T's payload functions, checked as a T.
template <class T>
vx::zero::Value makeSingleValue(vx::zero::meta::Type type, T item) {
  vx::zero::Value box{vx::zero::ValueMeta(std::move(type), vx::zero::ValueMeta::KIND_SINGLE)};
  box.setPayload(std::move(item));
  box.template checkCompatible<T>();
  return box;
}

// An unmanaged sequence value holding `items` in order, with the vector's payload functions and
// extractor, checked as a sequence of T (so `type` must be T's datatype).
template <class T>
vx::zero::Value makeSequenceValue(vx::zero::meta::Type type, std::vector<T> items) {
  vx::zero::Value box{vx::zero::ValueMeta(std::move(type), vx::zero::ValueMeta::KIND_SEQUENCE)};
  box.setPayload(std::move(items));
  box.setUnmanaged();
  box.extractor = &vx::zero::Value::typeMapperBasedExtractor<std::vector<T>>;
  box.template checkCompatible<std::vector<T>>();
  return box;
}

// An unmanaged set value holding `items` in their order, like makeSequenceValue.
template <class T>
vx::zero::Value makeSetValue(vx::zero::meta::Type type, std::set<T> items) {
  vx::zero::Value box{vx::zero::ValueMeta(std::move(type), vx::zero::ValueMeta::KIND_SET)};
  box.setPayload(std::move(items));
  box.setUnmanaged();
  box.extractor = &vx::zero::Value::typeMapperBasedExtractor<std::set<T>>;
  box.template checkCompatible<std::set<T>>();
  return box;
}

// --- element handles ---------------------------------------------------------------------------

// Accepts a value of kind empty or single whose type is a metaclass that is `metaClass` or one of
// its subclasses; raises "CannotCastIncompatibleTypes" for anything else (a datatype, a primitive
// type, no type, another kind).
DRAVIK_VIEW_API void checkElementValue(vx::zero::Value const& value, vx::zero::meta::Class const& metaClass);

// The element implementation held by a handle payload, whichever handle type boxed it; null
// without payload and for a payload that is no element handle.
inline vx::zero::ModelElementImpl* payloadElement(vx::zero::Value const& value) noexcept {
  return value.payloadElement();
}

// checkElementValue, then a new counted handle to the payload's element (null without payload, or
// when the element's implementation is not of the handle's kind).
template <class Handle>
Handle elementFromValue(vx::zero::Value const& value, vx::zero::meta::Class const& metaClass) {
  checkElementValue(value, metaClass);
  using Impl = typename Handle::element_type;
  return Handle(dynamic_cast<Impl*>(payloadElement(value)));
}

// The element value of a handle: typed by the element's metaclass, or by the property's declared
// type for a null handle; a new handle (reference added) as payload with the handle type's payload
// functions; checked as a Handle, so a metaclass that does not conform raises.
template <class Handle>
vx::zero::Value makeElementValue(vx::zero::meta::Property const& property, Handle const& element) {
  vx::zero::meta::Type type;
  if (element.get() != nullptr)
    type = element->getMetaClass();
  else if (property)
    type = property->getType();
  vx::zero::Value box{vx::zero::ValueMeta(std::move(type), vx::zero::ValueMeta::KIND_SINGLE)};
  box.setPayload(element);
  box.template checkCompatible<Handle>();
  return box;
}

}  // namespace dravik::lang::view::values
