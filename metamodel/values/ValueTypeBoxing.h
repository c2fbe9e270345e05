// Declarations of the framework value-box functions of a value type T, of its sequences
// (std::vector<T>), its ordered sets (std::set<T>) and its optionals (boost::optional<T>). Each
// value type's header expands DRAVIK_VIEW_DECLARE_VALUE_BOXING right after the type, so that no
// unit can take the framework's generic payload functions for these types by mistake. The
// definitions are in ValueBoxing.cpp.
#pragma once

#include "platform/vx0/Value.h"

#include <boost/optional.hpp>

#include <cstdint>
#include <set>
#include <vector>

// The payload functions and the check of one payload type P.
#define DRAVIK_VIEW_DECLARE_PAYLOAD_FUNCTIONS(P)                  \
  template <>                                                     \
  void* Value::genericCloner<P>(void const* payload);             \
  template <>                                                     \
  void Value::genericDeleter<P>(void* payload);                   \
  template <>                                                     \
  bool Value::genericComparator<P>(void const* a, void const* b); \
  template <>                                                     \
  std::uint64_t Value::genericHasher<P>(void const* payload);     \
  template <>                                                     \
  void Value::checkCompatible<P>() const;

// Everything of value type T. Use at global scope with the fully qualified type.
#define DRAVIK_VIEW_DECLARE_VALUE_BOXING(T)                                               \
  namespace vx::zero {                                                                    \
  DRAVIK_VIEW_DECLARE_PAYLOAD_FUNCTIONS(T)                                                \
  template <>                                                                             \
  T Value::getValue<T>() const;                                                           \
  DRAVIK_VIEW_DECLARE_PAYLOAD_FUNCTIONS(std::vector<T>)                                   \
  template <>                                                                             \
  std::vector<Value> Value::typeMapperBasedExtractor<std::vector<T>>(Value const& value); \
  DRAVIK_VIEW_DECLARE_PAYLOAD_FUNCTIONS(std::set<T>)                                      \
  template <>                                                                             \
  std::vector<Value> Value::typeMapperBasedExtractor<std::set<T>>(Value const& value);    \
  template <>                                                                             \
  void Value::checkCompatible<boost::optional<T>>() const;                                \
  template <>                                                                             \
  boost::optional<T> Value::getValue<boost::optional<T>>() const;                         \
  }
