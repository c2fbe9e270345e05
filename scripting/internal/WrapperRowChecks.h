// The compile-time agreement of the scripting rows (ElementWrappers.def, ValueWrappers.def) with
// the metamodel's table (metamodel/MetamodelFacts.h): the property rows as constexpr data, and the
// checks that each class or datatype has its wrapper row and its property rows, in the host's
// order, of the adaptor kind its property calls for. The sources that expand the rows state the checks beside them.
#pragma once

#include <cstddef>
#include <string_view>

#include "metamodel/MetamodelFacts.h"
#include "scripting/internal/ElementWrappers.h"

namespace dravik::lang::view::qi::checks {

struct WrapperPropertyRow {
  std::string_view owner;  // native name of the class or value type
  std::u16string_view name;
  PropertyKind kind;
};

// Whether `rows` hold one row per type of `kind` (classes or datatypes), in the table's order,
// each naming its type by native name, with the type's qualified name as description, and
// agreeing with it by `agrees(row, type)` in what else it states.
template <class Row, std::size_t N, class Agrees>
constexpr bool typeRowsAgree(Row const (&rows)[N], facts::TypeKind kind, Agrees agrees) {
  std::size_t next = 0;
  for (facts::TypeFacts const& type : facts::kTypes) {
    if (type.self.kind != kind) continue;
    if (next == N) return false;
    Row const& row = rows[next++];
    if (!facts::isNativeNameOf(row.nativeName, type.qualifiedName) || row.description != type.qualifiedName ||
        !agrees(row, type))
      return false;
  }
  return next == N;
}

// The adaptor kind a property calls for.
constexpr PropertyKind wrapperKindFor(facts::PropertyFacts const& property) {
  if (property.isMany())
    return property.type.isElement() ? PropertyKind::Collection : PropertyKind::PrimitiveCollection;
  if (property.type.isElement()) return PropertyKind::Element;
  if (property.type.kind == facts::TypeKind::Primitive) {
    return std::u16string_view(property.type.qualifiedName) == u"Boolean" ? PropertyKind::Bool : PropertyKind::Double;
  }
  return property.valueFlags == facts::Optional ? PropertyKind::OptionalColor : PropertyKind::Value;
}

// Whether `rows` hold one row per own property of each type of `kind` (classes or datatypes),
// type by type in the table's order, the single-valued properties by index, then the collections
// by index, each of the kind its property calls for.
template <std::size_t N>
constexpr bool propertyRowsAgree(WrapperPropertyRow const (&rows)[N], facts::TypeKind kind) {
  std::size_t next = 0;
  for (facts::TypeFacts const& type : facts::kTypes) {
    if (type.self.kind != kind) continue;
    for (bool many : {false, true}) {
      for (std::size_t n = 0; n < facts::ownPropertyCount(type.self); ++n) {
        facts::PropertyFacts const& property = facts::ownProperty(type.self, n);
        if (property.isMany() != many) continue;
        if (next == N) return false;
        WrapperPropertyRow const& row = rows[next++];
        if (!facts::isNativeNameOf(row.owner, type.qualifiedName) || row.name != property.name ||
            row.kind != wrapperKindFor(property))
          return false;
      }
    }
  }
  return next == N;
}

}  // namespace dravik::lang::view::qi::checks
