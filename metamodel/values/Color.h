// The value type style::Color: red, green, blue and alpha components (any double, not clamped).
// Its framework value-box functions are declared right after it (defined in ValueBoxing.cpp).
#pragma once

#include "metamodel/Export.h"
#include "metamodel/values/ValueTypeBoxing.h"
#include "metamodel/values/ValueTypeSupport.h"

#include <type_traits>

namespace dravik::lang::view::style {

struct DRAVIK_VIEW_API Color {
  double Red = 0.0;
  double Green = 0.0;
  double Blue = 0.0;
  double Alpha = 0.0;

  // The fields in declaration order: the order of equality, comparison and hashing.
  static constexpr auto fields = std::tuple{&Color::Red, &Color::Green, &Color::Blue, &Color::Alpha};

  Color& setRed(double value) noexcept {
    Red = value;
    return *this;
  }
  Color& setGreen(double value) noexcept {
    Green = value;
    return *this;
  }
  Color& setBlue(double value) noexcept {
    Blue = value;
    return *this;
  }
  Color& setAlpha(double value) noexcept {
    Alpha = value;
    return *this;
  }

  DRAVIK_VIEW_VALUE_COMPARISONS(Color)
};

static_assert(std::is_trivially_copyable_v<Color> && std::is_aggregate_v<Color>);

}  // namespace dravik::lang::view::style

DRAVIK_VIEW_VALUE_HASH(dravik::lang::view::style::Color)
DRAVIK_VIEW_DECLARE_VALUE_BOXING(dravik::lang::view::style::Color)
