// The value marshalers of the four value types: one template chain (AbstractTypedValueMarshaler,
// TypedValueMarshaler, PolicyBasedValueMarshaler) that moves a value type between the framework's
// value box and host value objects, and the copier that every host value object of a value type
// is filled with.
#pragma once

#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "metamodel/Messages.h"
#include "metamodel/values/ValueBoxing.h"
#include "metamodel/values/ValueTypes.h"
#include "platform/qi/Qi.h"
#include "scripting/internal/HostNames.h"

namespace zelt::factory {

struct DataTypePolicy;

template <class Policy>
struct Marshaler;

template <>
struct Marshaler<DataTypePolicy> {
  // Copies the T at `source` over the T at `destination`, every field.
  template <class T>
  static void copier(void* destination, void const* source) {
    *static_cast<T*>(destination) = *static_cast<T const*>(source);
  }
};

}  // namespace zelt::factory

namespace vx::zero::qi {

// Provides the sequence conversion of a value type T.
template <class T>
class AbstractTypedValueMarshaler : public ValueMarshaler {
 public:
  // A host array to an unmanaged sequence of T, in order; an element that is not a T raises
  // "CannotCastIncompatibleTypes".
  Value toUnmanagedSequenceValue(qzArray_tag* array) override {
    std::vector<Value> const values = this->toValueVector(array);
    std::vector<T> items;
    items.reserve(values.size());
    for (Value const& value : values) items.push_back(value.getValue<T>());
    return dravik::lang::view::values::makeSequenceValue<T>(this->getMarshaledType(), std::move(items));
  }
};

template <class T, class Policy>
class TypedValueMarshaler;

// The conversions of single values and of sets.
template <class T>
class TypedValueMarshaler<T, void> : public AbstractTypedValueMarshaler<T> {
 public:
  // A single T gives a new host value object holding a copy; an empty value of T's datatype an
  // empty object of the class. Anything else raises "CannotCastIncompatibleTypes".
  qzArray_tag* valueToQzArray(Value const& value) override {
    if (value.kind != ValueMeta::KIND_EMPTY) {
      T const item = value.getValue<T>();
      return zelt::factory::basic::BindingRegistry::announceWithoutStoring(
          item, ::qi::makeInternedName(cachedClassName<T>()),
          &zelt::factory::Marshaler<zelt::factory::DataTypePolicy>::copier<T>);
    }
    value.checkCompatible<boost::optional<T>>();
    return omCreateZELTEmpty(::qi::makeInternedName(cachedClassName<T>()));
  }

  void destroyQzArray(qzArray_tag*& array, bool) override { qzDestroyArray(array); }

  // An empty array gives the empty value of the datatype; otherwise element 0, which must be an
  // object of T's class ("CannotCastIncompatibleTypes" naming the datatype otherwise).
  Value qzArrayToValue(qzArray_tag*& array) override {
    meta::Type const type = this->getMarshaledType();
    if (qzIsEmpty(array)) return Value(ValueMeta(type, ValueMeta::KIND_EMPTY));
    array->_complete_opaque_dimensions();
    zelt::COSInterface* element = omGetArrayElement(array, 0);
    auto const* item =
        element ? static_cast<T const*>(element->query(::qi::makeInternedName(cachedClassName<T>()))) : nullptr;
    if (item == nullptr)
      vx::zero::reportException(vx0::messages::CannotCastIncompatibleTypes(type->getQualifiedName()));
    return dravik::lang::view::values::makeSingleValue<T>(type, *item);
  }

  // A host array to an unmanaged ordered set of T; of equal items the first stays.
  Value toUnmanagedSetValue(qzArray_tag* array) override {
    std::vector<Value> const values = this->toValueVector(array);
    std::set<T> items;
    auto hint = items.end();
    for (Value const& value : values) hint = std::next(items.insert(hint, value.getValue<T>()));
    return dravik::lang::view::values::makeSetValue<T>(this->getMarshaledType(), std::move(items));
  }
};

// The marshaler of one value type: its datatype, held for its life, and the datatype's name.
template <class T>
class PolicyBasedValueMarshaler : public TypedValueMarshaler<T, void> {
 public:
  explicit PolicyBasedValueMarshaler(meta::Type type)
      : dataType(std::move(type)), className(dataType ? dataType->getQualifiedNameNarrow() : std::string()) {}

  char const* getClassName() const override { return className.empty() ? cachedClassName<T>() : className.c_str(); }
  meta::Type getMarshaledType() const override { return dataType; }

 private:
  meta::Type dataType;
  std::string className;
};

}  // namespace vx::zero::qi
