// What the four value types share: the hash of a double, and the field-walking equality, three-way
// comparison and hash that every value type applies to its own list of fields (its static `fields`
// tuple of member pointers, in declaration order).
#pragma once

#include "platform/vx0/Hashers.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <tuple>

namespace dravik::lang::view::values {

// The GNU standard library's hash of a double: 0 for both zeros, otherwise the byte hash of its
// eight bytes with the library's seed (a NaN is hashed by its bit pattern).
inline std::uint64_t hashDouble(double value) noexcept {
  return value == 0.0 ? 0 : std::_Hash_bytes(&value, sizeof value, static_cast<std::size_t>(0xc70f6907UL));
}

inline std::uint64_t hashField(double value) noexcept { return hashDouble(value); }

template <class Nested>
std::uint64_t hashField(Nested const& value) noexcept {
  return std::hash<Nested>{}(value);
}

// Equality field by field in declaration order (IEEE equality for doubles: a NaN equals nothing,
// +0.0 equals -0.0), stopping at the first unequal field.
template <class T>
constexpr bool fieldsEqual(T const& a, T const& b) noexcept {
  return std::apply([&](auto... member) { return ((a.*member == b.*member) && ...); }, T::fields);
}

// Lexicographic three-way comparison: the first field where one side is less than the other
// decides; fields that tie (equal, or unordered because of a NaN) pass to the next field.
template <class T>
constexpr int compareFields(T const& a, T const& b) noexcept {
  int result = 0;
  std::apply(
      [&](auto... member) {
        // Stops at the first field that decides.
        (void)((result = a.*member < b.*member ? -1 : b.*member < a.*member ? 1 : 0, result != 0) || ...);
      },
      T::fields);
  return result;
}

// Seed 0, then each field's hash combined in declaration order by the framework's 64-bit combine
// step (written out there, so that the hashes do not change with the installed Boost release).
template <class T>
std::uint64_t hashFields(T const& value) noexcept {
  std::uint64_t seed = 0;
  std::apply([&](auto... member) { ((seed = vx::zero::hashCombine(seed, hashField(value.*member))), ...); }, T::fields);
  return seed;
}

}  // namespace dravik::lang::view::values

// The comparison members of a value type, over its `fields`.
#define DRAVIK_VIEW_VALUE_COMPARISONS(T)                                                                               \
  bool operator==(T const& other) const noexcept { return ::dravik::lang::view::values::fieldsEqual(*this, other); }   \
  bool operator!=(T const& other) const noexcept { return !(*this == other); }                                         \
  int compareWith(T const& other) const noexcept { return ::dravik::lang::view::values::compareFields(*this, other); } \
  bool operator<(T const& other) const noexcept { return compareWith(other) < 0; }

// The standard hash of a value type, over its `fields`. Use at global scope.
#define DRAVIK_VIEW_VALUE_HASH(QualifiedT)                           \
  template <>                                                        \
  struct std::hash<QualifiedT> {                                     \
    std::size_t operator()(QualifiedT const& value) const noexcept { \
      return ::dravik::lang::view::values::hashFields(value);        \
    }                                                                \
  };
