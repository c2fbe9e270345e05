// SparseMap: the process-wide map of an element class that holds a sparse property's value only
// for the elements whose value is not the default, keyed by the element implementation; and
// SparseOwningMap, its form for a sparse collection owned per element.
//
// All elements of all models share one map per property, and models may be worked on from
// different threads, so every access takes the map's mutex. (The property kinds go to a map only
// for an element whose own bit says it has an entry there, so elements at their defaults cost no
// lock; see PropertyKinds.h.) The entries lie in one open-addressed table, so that an entry costs
// no allocation of its own. The map is never destroyed (its destructor is trivial) and its
// entries are not freed at exit: elements of models that outlive the library's statics, and
// threads still at work while the process exits, go on reading and editing them to the end. The
// entries stay reachable from the map, so leak checkers see nothing lost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/vx0/LinearProbingTable.h"

namespace dravik::lang::view::elements {

// The entries of a map: a linear-probing table keyed by element pointer, a null key marking a
// free slot (so no entry has a null key).
template <class Key>
struct PointerKeyTraits {
  static_assert(std::is_pointer_v<Key>, "the keys are element pointers");
  // Element addresses differ by multiples of the allocation granule: multiplied and folded, so
  // that neighbouring elements spread over the table.
  static std::uint64_t hash(Key key) noexcept {
    std::uint64_t h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key)) * 0x9e3779b97f4a7c15ULL;
    return h ^ (h >> 29);
  }
  template <class V>
  static bool isFree(Key key, V const&) noexcept {
    return key == nullptr;
  }
};

template <class Key, class V>
class PointerKeyedTable : public vx::zero::LinearProbingTable<Key, V, PointerKeyTraits<Key>> {
 public:
  // As the table's emplace; a null key, which would mark a free slot, raises.
  std::pair<V*, bool> emplace(Key key, V&& value) {
    if (key == nullptr) throw std::invalid_argument("a null key marks a free slot");
    return vx::zero::LinearProbingTable<Key, V, PointerKeyTraits<Key>>::emplace(key, std::move(value));
  }
};

// What both maps share: the entries behind a mutex, made when the library is loaded (an empty
// table, which allocates with its first entry) and never freed.
template <class Entries>
class SparseEntries {
 public:
  SparseEntries() : m_entries(new Entries()) {}
  SparseEntries(SparseEntries const&) = delete;
  SparseEntries& operator=(SparseEntries const&) = delete;

  std::size_t size() const {
    std::lock_guard lock(m_mutex);
    return m_entries->size();
  }

 protected:
  mutable std::mutex m_mutex;
  Entries* const m_entries;
};

template <class Key, class V>
class SparseMap : public SparseEntries<PointerKeyedTable<Key, V>> {
  using SparseEntries<PointerKeyedTable<Key, V>>::m_mutex;
  using SparseEntries<PointerKeyedTable<Key, V>>::m_entries;

 public:
  // The entry of `key`, if there is one.
  std::optional<V> find(Key key) const {
    std::lock_guard lock(m_mutex);
    V const* value = m_entries->find(key);
    if (value == nullptr) return std::nullopt;
    return *value;
  }
  // The entry of `key`, or `fallback` when there is none.
  V getOr(Key key, V const& fallback) const {
    std::optional<V> entry = find(key);
    return entry ? *entry : fallback;
  }
  bool contains(Key key) const { return find(key).has_value(); }
  // Inserts or replaces the entry of `key`. Raises only when the map must grow and cannot; it is
  // then unchanged.
  void set(Key key, V value) {
    std::lock_guard lock(m_mutex);
    auto [held, inserted] = m_entries->emplace(key, V(value));
    if (!inserted) *held = std::move(value);
  }
  void erase(Key key) noexcept {
    std::lock_guard lock(m_mutex);
    m_entries->take(key);
  }
};

// The map of a sparse collection: it owns one collection per element that has read it, made on
// the first read and deleted with its entry. The same rules as SparseMap: every access takes the
// mutex, and neither the map nor its collections are freed at exit. A collection is freed outside
// the lock, so that a collection's teardown never runs under it.
template <class Key, class T>
class SparseOwningMap : public SparseEntries<PointerKeyedTable<Key, std::unique_ptr<T>>> {
  using SparseEntries<PointerKeyedTable<Key, std::unique_ptr<T>>>::m_mutex;
  using SparseEntries<PointerKeyedTable<Key, std::unique_ptr<T>>>::m_entries;

 public:
  // The collection of `key`, or null when it has none.
  T* peek(Key key) const {
    std::lock_guard lock(m_mutex);
    std::unique_ptr<T> const* held = m_entries->find(key);
    return held == nullptr ? nullptr : held->get();
  }
  // The collection of `key`, made by `make` (which must not touch this map) when it has none.
  template <class Make>
  T* getOrMake(Key key, Make&& make) {
    if (T* held = peek(key)) return held;
    std::unique_ptr<T> made = std::forward<Make>(make)();
    std::lock_guard lock(m_mutex);
    return m_entries->emplace(key, std::move(made)).first->get();  // a `made` that lost a race is freed on return
  }
  bool contains(Key key) const { return peek(key) != nullptr; }
  // Erases the entry of `key` and frees its collection.
  void erase(Key key) noexcept {
    std::optional<std::unique_ptr<T>> gone;
    {
      std::lock_guard lock(m_mutex);
      gone = m_entries->take(key);
    }
  }
};

}  // namespace dravik::lang::view::elements
