// The value type geometry::Point2D: a point of the diagram plane.
// Its framework value-box functions are declared right after it (defined in ValueBoxing.cpp).
#pragma once

#include "metamodel/Export.h"
#include "metamodel/values/ValueTypeBoxing.h"
#include "metamodel/values/ValueTypeSupport.h"

#include <type_traits>

namespace dravik::lang::view::geometry {

struct DRAVIK_VIEW_API Point2D {
  double X = 0.0;
  double Y = 0.0;

  // The fields in declaration order: the order of equality, comparison and hashing.
  static constexpr auto fields = std::tuple{&Point2D::X, &Point2D::Y};

  Point2D& setX(double value) noexcept {
    X = value;
    return *this;
  }
  Point2D& setY(double value) noexcept {
    Y = value;
    return *this;
  }

  DRAVIK_VIEW_VALUE_COMPARISONS(Point2D)
};

static_assert(std::is_trivially_copyable_v<Point2D> && std::is_aggregate_v<Point2D>);

}  // namespace dravik::lang::view::geometry

DRAVIK_VIEW_VALUE_HASH(dravik::lang::view::geometry::Point2D)
DRAVIK_VIEW_DECLARE_VALUE_BOXING(dravik::lang::view::geometry::Point2D)
