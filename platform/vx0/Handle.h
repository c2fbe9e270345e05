// CountedHandle: the one-pointer RAII handle on a reference-counted framework object.
//
// Copying adds a reference, destruction releases one, moving transfers it. Handles compare by
// identity of the referenced object, also across handle types of one object hierarchy.
#pragma once

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

#include "platform/vx0/Export.h"

namespace vx::zero {

template <class ImplT>
class CountedHandle {
 public:
  using element_type = ImplT;

  constexpr CountedHandle() noexcept = default;
  constexpr CountedHandle(std::nullptr_t) noexcept {}
  // Takes a new reference on `impl` (null allowed).
  explicit CountedHandle(ImplT* impl) noexcept : m_impl(impl) {
    if (m_impl) m_impl->addRef();
  }
  CountedHandle(CountedHandle const& other) noexcept : CountedHandle(other.m_impl) {}
  CountedHandle(CountedHandle&& other) noexcept : m_impl(std::exchange(other.m_impl, nullptr)) {}

  // Upcasting conversions (Class -> Type, DataType -> StructuredType, ...) share the object.
  template <class U>
  requires(!std::is_same_v<U, ImplT> && std::is_convertible_v<U*, ImplT*>) CountedHandle(CountedHandle<U> const& other)
  noexcept : CountedHandle(static_cast<ImplT*>(other.get())) {}
  template <class U>
  requires(!std::is_same_v<U, ImplT> && std::is_convertible_v<U*, ImplT*>) CountedHandle(CountedHandle<U>&& other)
  noexcept : m_impl(static_cast<ImplT*>(other.detach())) {}

  ~CountedHandle() { reset(); }

  CountedHandle& operator=(CountedHandle const& other) noexcept {
    CountedHandle copy(other);
    swap(copy);
    return *this;
  }
  CountedHandle& operator=(CountedHandle&& other) noexcept {
    CountedHandle moved(std::move(other));
    swap(moved);
    return *this;
  }

  ImplT* get() const noexcept { return m_impl; }
  ImplT* operator->() const noexcept { return m_impl; }
  ImplT& operator*() const noexcept { return *m_impl; }
  explicit operator bool() const noexcept { return m_impl != nullptr; }

  // Releases the held reference; the handle becomes null.
  void reset() noexcept {
    if (ImplT* impl = std::exchange(m_impl, nullptr)) impl->removeRef();
  }
  // Adds a raw reference to the referenced object (to be balanced by the object's removeRef()).
  void addRef() const noexcept {
    if (m_impl) m_impl->addRef();
  }
  // Releases the handle's own reference, as the handle types of the framework name it.
  void removeRef() noexcept { reset(); }
  // Gives up the reference without releasing it.
  ImplT* detach() noexcept { return std::exchange(m_impl, nullptr); }
  // Takes over a reference the caller already owns.
  static CountedHandle adopt(ImplT* impl) noexcept {
    CountedHandle h;
    h.m_impl = impl;
    return h;
  }
  void swap(CountedHandle& other) noexcept { std::swap(m_impl, other.m_impl); }

  friend bool operator==(CountedHandle const& a, CountedHandle const& b) noexcept { return a.m_impl == b.m_impl; }
  friend bool operator==(CountedHandle const& a, std::nullptr_t) noexcept { return a.m_impl == nullptr; }
  friend bool operator<(CountedHandle const& a, CountedHandle const& b) noexcept {
    return std::less<ImplT*>()(a.m_impl, b.m_impl);
  }

 protected:
  ImplT* m_impl = nullptr;
};

// Identity comparison across handle types (a Class handle against a Type handle, ...).
template <class U, class V>
requires(!std::is_same_v<U, V>) bool operator==(CountedHandle<U> const& a, CountedHandle<V> const& b) noexcept {
  return dynamic_cast<void const*>(a.get()) == dynamic_cast<void const*>(b.get());
}

// Checked downcast between handle types: null when the object is not of the target kind.
// Example: handle_cast<meta::Package>(foundElement).
template <class TargetHandle, class U>
TargetHandle handle_cast(CountedHandle<U> const& from) {
  using TargetImpl = typename TargetHandle::element_type;
  TargetHandle result;
  if (auto* impl = dynamic_cast<TargetImpl*>(from.get())) result = TargetHandle(impl);
  return result;
}

// Hash functor for unordered containers keyed by handles (identity hash).
struct VX_ZERO_API CountedHandleHash {
  template <class U>
  std::size_t operator()(CountedHandle<U> const& h) const noexcept {
    return std::hash<void const*>()(dynamic_cast<void const*>(h.get()));
  }
};

}  // namespace vx::zero
