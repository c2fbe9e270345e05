// The datatype serializers of the four value types: the framework reads and writes one field of a
// datatype value, builds its default and empty values and combines single values into sequences
// and sets through them. One template does the work; the four named serializers instantiate it.
#pragma once

#include "metamodel/values/ValueTypes.h"
#include "platform/vx0/vx0.h"

#include <vector>

namespace dravik::lang::view::values {

// The serializer of value type T. Stateless: one instance serves every call for its datatype.
// Fields are told apart by identity with the package singleton's field properties, in the
// order of the type's fields.
template <class T>
class ValueTypeSerializer : public vx::zero::meta::DatatypeSerializer {
 public:
  ~ValueTypeSerializer() override;

  // The value of one field of a single box of T, as a new single box typed with the field
  // property's declared type. Raises "CannotCastIncompatibleTypes" for a box that is not a
  // single box of T's datatype, then "NoSuchProperty" for a property that is no field of T.
  vx::zero::Value getPropertyValue(vx::zero::Value const& dataTypeValue,
                                   vx::zero::meta::Property const& property) override;
  // A new single box of T's datatype holding a copy of the value with one field replaced; the
  // box given is unchanged. Checks the box, then the property, then the field value.
  vx::zero::Value setPropertyValue(vx::zero::Value const& dataTypeValue, vx::zero::meta::Property const& property,
                                   vx::zero::Value const& fieldValue) override;
  // The empty box of T's datatype (the value of an unset optional property).
  vx::zero::Value createEmptyOptionalValue() override;
  // A single box of T's datatype holding the all-zero T.
  vx::zero::Value createDefaultValue() override;
  // An unmanaged sequence box of `type` holding the T of each single box, in order.
  vx::zero::Value combineAsUnmanagedSequenceValue(vx::zero::meta::Type const& type,
                                                  std::vector<vx::zero::Value> const& values) override;
  // An unmanaged set box of `type` holding the distinct T of the single boxes (the first of
  // several equivalent ones), in ascending order.
  vx::zero::Value combineAsUnmanagedSetValue(vx::zero::meta::Type const& type,
                                             std::vector<vx::zero::Value> const& values) override;

  vx::zero::Value doGetPropertyValue(T const& value, vx::zero::meta::Property const& property);
  void doSetPropertyValue(T& value, vx::zero::meta::Property const& property, vx::zero::Value const& fieldValue);
};

}  // namespace dravik::lang::view::values

// The four serializers: X(namespace, value type).
#define DRAVIK_VIEW_DATATYPE_SERIALIZERS(X) \
  X(geometry, Point2D)                      \
  X(geometry, Size)                         \
  X(geometry, Rect2D)                       \
  X(style, Color)

#define DRAVIK_VIEW_DECLARE_SERIALIZER(ns, T)                                 \
  namespace dravik::lang::view::ns {                                          \
  class T##DatatypeSerializer final : public values::ValueTypeSerializer<T> { \
   public:                                                                    \
    ~T##DatatypeSerializer() override;                                        \
  };                                                                          \
  }                                                                           \
  extern template class dravik::lang::view::values::ValueTypeSerializer<dravik::lang::view::ns::T>;
DRAVIK_VIEW_DATATYPE_SERIALIZERS(DRAVIK_VIEW_DECLARE_SERIALIZER)
#undef DRAVIK_VIEW_DECLARE_SERIALIZER
