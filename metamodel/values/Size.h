// The value type geometry::Size: a width and a height (any double, negative ones included).
// Its framework value-box functions are declared right after it (defined in ValueBoxing.cpp).
#pragma once

#include "metamodel/Export.h"
#include "metamodel/values/ValueTypeBoxing.h"
#include "metamodel/values/ValueTypeSupport.h"

#include <type_traits>

namespace dravik::lang::view::geometry {

struct DRAVIK_VIEW_API Size {
  double Width = 0.0;
  double Height = 0.0;

  // The fields in declaration order: the order of equality, comparison and hashing.
  static constexpr auto fields = std::tuple{&Size::Width, &Size::Height};

  Size& setWidth(double value) noexcept {
    Width = value;
    return *this;
  }
  Size& setHeight(double value) noexcept {
    Height = value;
    return *this;
  }

  DRAVIK_VIEW_VALUE_COMPARISONS(Size)
};

static_assert(std::is_trivially_copyable_v<Size> && std::is_aggregate_v<Size>);

}  // namespace dravik::lang::view::geometry

DRAVIK_VIEW_VALUE_HASH(dravik::lang::view::geometry::Size)
DRAVIK_VIEW_DECLARE_VALUE_BOXING(dravik::lang::view::geometry::Size)
