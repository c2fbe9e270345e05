// The collection and builder factories that the metamodel build registers with each of its types.
#pragma once

#include <string_view>

#include "platform/vx0/vx0.h"

namespace dravik::lang::view {

struct TypeFactories {
  vx::zero::meta::CollectionFactory collection = nullptr;
  vx::zero::meta::BuilderFactory builder = nullptr;  // null for abstract classes and datatypes
};

// The factories of the type with this narrow qualified name ("dravik.lang.view.BlockView").
// Raises std::out_of_range for a name that is not a type of this metamodel.
TypeFactories typeFactoriesOf(std::string_view qualifiedName);

}  // namespace dravik::lang::view
