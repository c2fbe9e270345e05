// The factories registered per type of the metamodel, one row per class and datatype, expanded
// from the table of the factories' declarations.
#include "metamodel/internal/TypeFactories.h"

#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <string>

#include "metamodel/MetamodelFacts.h"

namespace dravik::lang::view {
namespace {

struct TypeFactoryRow {
  std::string_view qualifiedName;
  TypeFactories factories;
  bool built;  // a BUILT row (the address of a factory is not a constant in every build)
};

// A null builder factory stands for a type that has no builder: the abstract classes and the
// datatypes.
#define DRAVIK_VIEW_UNBUILT_ROW(Namespace, qualifiedName, collection) \
  {qualifiedName, {&::Namespace::collection, nullptr}, false},
#define DRAVIK_VIEW_BUILT_ROW(Namespace, qualifiedName, collection, builder) \
  {qualifiedName, {&::Namespace::collection, &::Namespace::builder}, true},
constexpr TypeFactoryRow kTypeFactories[] = {
    DRAVIK_VIEW_TYPE_FACTORIES(DRAVIK_VIEW_BUILT_ROW, DRAVIK_VIEW_UNBUILT_ROW)};
#undef DRAVIK_VIEW_BUILT_ROW
#undef DRAVIK_VIEW_UNBUILT_ROW

// The rows against the metamodel's table, checked when this compiles: one per type, in the
// table's order, with a builder factory exactly for the concrete classes.
constexpr bool factoryRowsAgree() {
  if (std::size(kTypeFactories) != std::size(facts::kTypes)) return false;
  for (std::size_t i = 0; i < std::size(kTypeFactories); ++i) {
    facts::TypeFacts const& type = facts::kTypes[i];
    bool const built = type.self.kind == facts::TypeKind::Class && !type.isAbstract;
    if (kTypeFactories[i].qualifiedName != type.qualifiedName || kTypeFactories[i].built != built) return false;
  }
  return true;
}
static_assert(factoryRowsAgree(), "the type factory rows are not the metamodel's types");

}  // namespace

TypeFactories typeFactoriesOf(std::string_view qualifiedName) {
  for (TypeFactoryRow const& row : kTypeFactories) {
    if (row.qualifiedName == qualifiedName) return row.factories;
  }
  throw std::out_of_range("no factories for type " + std::string(qualifiedName));
}

}  // namespace dravik::lang::view
