// The datatype serializers of the value types: the field tables of the four types and the one
// serializer template that works through them.
#include "metamodel/values/internal/DatatypeSerializers.h"

#include "metamodel/Messages.h"
#include "metamodel/MetaPackageDravik_lang_view.h"
#include "metamodel/MetamodelFacts.h"
#include "metamodel/values/ValueBoxing.h"

#include <cstddef>
#include <set>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace dravik::lang::view::values {

namespace {

using vx::zero::Value;
using vx::zero::meta::Property;
using Package = MetaPackageDravik_lang_view;
namespace facts = dravik::lang::view::facts;

// One field of a value type: the package singleton's property of the field, the member that holds
// it and the setter that stores it.
template <class T, class F, class Setter>
struct Field {
  Property Package::*property;
  F T::*member;
  Setter setter;
};

template <class T, class F, class Setter>
constexpr Field<T, F, Setter> field(Property Package::*property, F T::*member, Setter setter) {
  return {property, member, setter};
}

// Per value type: its datatype member and its fields in the order they are tested.
template <class T>
struct FieldTable;

template <>
struct FieldTable<geometry::Point2D> {
  using T = geometry::Point2D;
  static constexpr auto dataType = &Package::datatype_Point2D;
  static constexpr auto fields = std::tuple{
      field(&Package::property_Point2D_X, &T::X, &T::setX),
      field(&Package::property_Point2D_Y, &T::Y, &T::setY),
  };
};

template <>
struct FieldTable<geometry::Size> {
  using T = geometry::Size;
  static constexpr auto dataType = &Package::datatype_Size;
  static constexpr auto fields = std::tuple{
      field(&Package::property_Size_Width, &T::Width, &T::setWidth),
      field(&Package::property_Size_Height, &T::Height, &T::setHeight),
  };
};

template <>
struct FieldTable<geometry::Rect2D> {
  using T = geometry::Rect2D;
  static constexpr auto dataType = &Package::datatype_Rect2D;
  static constexpr auto fields = std::tuple{
      field(&Package::property_Rect2D_Location, &T::Location, &T::setLocation),
      field(&Package::property_Rect2D_Size, &T::Size, &T::setSize),
  };
};

template <>
struct FieldTable<style::Color> {
  using T = style::Color;
  static constexpr auto dataType = &Package::datatype_Color;
  static constexpr auto fields = std::tuple{
      field(&Package::property_Color_Red, &T::Red, &T::setRed),
      field(&Package::property_Color_Green, &T::Green, &T::setGreen),
      field(&Package::property_Color_Blue, &T::Blue, &T::setBlue),
      field(&Package::property_Color_Alpha, &T::Alpha, &T::setAlpha),
  };
};

// The field tables against the metamodel's table, checked when this compiles: each lists its
// datatype's fields in the table's order, each row's member is the value type's field of the same
// position, and a field is a double for a Real and the value type of its datatype otherwise.
template <class F>
constexpr bool fieldTypeAgrees(facts::TypeRef type) {
  if constexpr (std::is_same_v<F, double>) {
    return type.kind == facts::TypeKind::Primitive && std::u16string_view(type.qualifiedName) == u"Real";
  } else {
    return type == facts::dataTypeRef(FieldTable<F>::dataType);
  }
}

template <class T, class F, class Setter, class Member>
constexpr bool fieldAgrees(Field<T, F, Setter> const& row, Member member, facts::PropertyFacts const& field) {
  if constexpr (std::is_same_v<Member, F T::*>) {
    return row.property == field.member && row.member == member && fieldTypeAgrees<F>(field.type);
  } else {
    return false;
  }
}

template <class T, std::size_t... I>
constexpr bool fieldTableAgrees(std::index_sequence<I...>) {
  constexpr facts::TypeRef owner = facts::dataTypeRef(FieldTable<T>::dataType);
  if constexpr (sizeof...(I) != std::tuple_size_v<decltype(T::fields)>) {
    return false;
  } else {
    return sizeof...(I) == facts::ownPropertyCount(owner) &&
           (fieldAgrees(std::get<I>(FieldTable<T>::fields), std::get<I>(T::fields), facts::ownProperty(owner, I)) &&
            ...);
  }
}

template <class... T>
constexpr bool fieldTablesAgree() {
  return (fieldTableAgrees<T>(std::make_index_sequence<std::tuple_size_v<decltype(FieldTable<T>::fields)>>()) && ...);
}
static_assert(fieldTablesAgree<geometry::Point2D, geometry::Size, geometry::Rect2D, style::Color>(),
              "a value type's fields disagree with its datatype's fields in the metamodel");

// The datatype of T, as the package singleton holds it.
template <class T>
vx::zero::meta::Type dataTypeOf(Package const& package) {
  return package.*FieldTable<T>::dataType;
}

// Identity of a property with a package member; a null handle never matches.
bool isSameProperty(Property const& property, Property const& member) {
  return property.get() != nullptr && property.get() == member.get();
}

// Calls `onField(field)` on the first field whose property is `property`; false when none is.
template <class T, class OnField>
bool forMatchingField(Package const& package, Property const& property, OnField&& onField) {
  return std::apply(
      [&](auto const&... fields) {
        return ((isSameProperty(property, package.*(fields.property)) && (onField(fields), true)) || ...);
      },
      FieldTable<T>::fields);
}

// "NoSuchProperty": {0} the property's name ("" for a null handle), {1} the datatype's qualified
// name.
template <class T>
[[noreturn]] void raiseNoSuchProperty(Package const& package, Property const& property) {
  auto const& dataType = package.*FieldTable<T>::dataType;
  vx::zero::reportException(vx0::messages::NoSuchProperty(property ? property->getName() : std::u16string(),
                                                          dataType ? dataType->getQualifiedName() : std::u16string()));
}

}  // namespace

template <class T>
ValueTypeSerializer<T>::~ValueTypeSerializer() = default;

template <class T>
Value ValueTypeSerializer<T>::getPropertyValue(Value const& dataTypeValue, Property const& property) {
  T const value = dataTypeValue.getValue<T>();
  return doGetPropertyValue(value, property);
}

template <class T>
Value ValueTypeSerializer<T>::setPropertyValue(Value const& dataTypeValue, Property const& property,
                                               Value const& fieldValue) {
  T value = dataTypeValue.getValue<T>();
  doSetPropertyValue(value, property, fieldValue);
  return makeSingleValue<T>(dataTypeOf<T>(*Package::getInstance()), value);
}

template <class T>
Value ValueTypeSerializer<T>::createEmptyOptionalValue() {
  return makeEmptyValue(dataTypeOf<T>(*Package::getInstance()));
}

template <class T>
Value ValueTypeSerializer<T>::createDefaultValue() {
  return makeSingleValue<T>(dataTypeOf<T>(*Package::getInstance()), T{});
}

template <class T>
Value ValueTypeSerializer<T>::combineAsUnmanagedSequenceValue(vx::zero::meta::Type const& type,
                                                              std::vector<Value> const& values) {
  std::vector<T> items;
  items.reserve(values.size());
  for (Value const& value : values) items.push_back(value.getValue<T>());
  return makeSequenceValue<T>(type, std::move(items));
}

template <class T>
Value ValueTypeSerializer<T>::combineAsUnmanagedSetValue(vx::zero::meta::Type const& type,
                                                         std::vector<Value> const& values) {
  std::set<T> items;
  for (Value const& value : values) items.insert(value.getValue<T>());
  return makeSetValue<T>(type, std::move(items));
}

template <class T>
Value ValueTypeSerializer<T>::doGetPropertyValue(T const& value, Property const& property) {
  Package const& package = *Package::getInstance();
  Value result;
  bool const matched = forMatchingField<T>(package, property, [&](auto const& field) {
    using F = std::remove_cvref_t<decltype(value.*(field.member))>;
    result = makeSingleValue<F>(property->getType(), value.*(field.member));
  });
  if (!matched) raiseNoSuchProperty<T>(package, property);
  return result;
}

template <class T>
void ValueTypeSerializer<T>::doSetPropertyValue(T& value, Property const& property, Value const& fieldValue) {
  Package const& package = *Package::getInstance();
  bool const matched = forMatchingField<T>(package, property, [&](auto const& field) {
    using F = std::remove_cvref_t<decltype(value.*(field.member))>;
    (value.*(field.setter))(fieldValue.getValue<F>());
  });
  if (!matched) raiseNoSuchProperty<T>(package, property);
}

}  // namespace dravik::lang::view::values

#define DRAVIK_VIEW_DEFINE_SERIALIZER(ns, T)                                                 \
  template class dravik::lang::view::values::ValueTypeSerializer<dravik::lang::view::ns::T>; \
  dravik::lang::view::ns::T##DatatypeSerializer::~T##DatatypeSerializer() = default;
DRAVIK_VIEW_DATATYPE_SERIALIZERS(DRAVIK_VIEW_DEFINE_SERIALIZER)
#undef DRAVIK_VIEW_DEFINE_SERIALIZER
