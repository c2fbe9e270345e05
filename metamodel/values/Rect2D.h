// The value type geometry::Rect2D: a location and a size, both value types themselves.
// Its framework value-box functions are declared right after it (defined in ValueBoxing.cpp).
#pragma once

#include "metamodel/Export.h"
#include "metamodel/values/Point2D.h"
#include "metamodel/values/Size.h"
#include "metamodel/values/ValueTypeBoxing.h"
#include "metamodel/values/ValueTypeSupport.h"

#include <type_traits>

namespace dravik::lang::view::geometry {

struct DRAVIK_VIEW_API Rect2D {
  Point2D Location;
  // The member is named after its type; once it is declared, the type is spelled
  // geometry::Size inside this class.
  geometry::Size Size;

  // The fields in declaration order: the order of equality, comparison and hashing.
  static constexpr auto fields = std::tuple{&Rect2D::Location, &Rect2D::Size};

  Rect2D& setLocation(Point2D const& value) noexcept {
    Location = value;
    return *this;
  }
  Rect2D& setSize(geometry::Size const& value) noexcept {
    Size = value;
    return *this;
  }

  DRAVIK_VIEW_VALUE_COMPARISONS(Rect2D)
};

static_assert(std::is_trivially_copyable_v<Rect2D> && std::is_aggregate_v<Rect2D>);

}  // namespace dravik::lang::view::geometry

DRAVIK_VIEW_VALUE_HASH(dravik::lang::view::geometry::Rect2D)
DRAVIK_VIEW_DECLARE_VALUE_BOXING(dravik::lang::view::geometry::Rect2D)
