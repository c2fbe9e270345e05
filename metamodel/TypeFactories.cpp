// The factories registered per type of the metamodel, one row per class and datatype, expanded
// from the table of the factories' declarations.
#include "metamodel/internal/TypeFactories.h"

#include <stdexcept>
#include <string>

namespace dravik::lang::view {
namespace {

struct TypeFactoryRow {
  std::string_view qualifiedName;
  TypeFactories factories;
};

// A null builder factory stands for a type that has no builder: the abstract classes and the
// datatypes.
#define DRAVIK_VIEW_UNBUILT_ROW(Namespace, qualifiedName, collection) \
  {qualifiedName, {&::Namespace::collection, nullptr}},
#define DRAVIK_VIEW_BUILT_ROW(Namespace, qualifiedName, collection, builder) \
  {qualifiedName, {&::Namespace::collection, &::Namespace::builder}},
constexpr TypeFactoryRow kTypeFactories[] = {
    DRAVIK_VIEW_TYPE_FACTORIES(DRAVIK_VIEW_BUILT_ROW, DRAVIK_VIEW_UNBUILT_ROW)};
#undef DRAVIK_VIEW_BUILT_ROW
#undef DRAVIK_VIEW_UNBUILT_ROW

}  // namespace

TypeFactories typeFactoriesOf(std::string_view qualifiedName) {
  for (TypeFactoryRow const& row : kTypeFactories) {
    if (row.qualifiedName == qualifiedName) return row.factories;
  }
  throw std::out_of_range("no factories for type " + std::string(qualifiedName));
}

}  // namespace dravik::lang::view
