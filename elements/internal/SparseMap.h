// SparseMap: the process-wide map of an element class that holds a sparse property's value only
// for the elements whose value is not the default, keyed by the element implementation; and
// SparseOwningMap, its form for a sparse collection owned per element.
//
// All elements of all models share one map per property, and models may be worked on from
// different threads, so every access takes the map's mutex. The map object itself is never
// destroyed (its destructor is trivial): its entries are freed at exit by the companion
// SparseMapTeardown object defined right after it, and an element that is released after that
// finds the map empty instead of touching freed memory.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace dravik::lang::view::elements {

// What both maps share: the entries behind a mutex, made when the library is loaded (one bucket,
// maximum load factor 1.0) and freed by tearDown, after which the map is empty for good.
template <class Entries>
class SparseEntries {
 public:
  SparseEntries() : m_entries(new Entries()) {}
  SparseEntries(SparseEntries const&) = delete;
  SparseEntries& operator=(SparseEntries const&) = delete;

  std::size_t size() const {
    std::lock_guard lock(m_mutex);
    return m_entries == nullptr ? 0 : m_entries->size();
  }
  // Frees the entries; later calls see an empty map. Run once, at exit.
  void tearDown() noexcept {
    Entries* entries = nullptr;
    {
      std::lock_guard lock(m_mutex);
      entries = std::exchange(m_entries, nullptr);
    }
    delete entries;
  }

 protected:
  mutable std::mutex m_mutex;
  Entries* m_entries;
};

template <class Key, class V>
class SparseMap : public SparseEntries<std::unordered_map<Key, V>> {
  using SparseEntries<std::unordered_map<Key, V>>::m_mutex;
  using SparseEntries<std::unordered_map<Key, V>>::m_entries;

 public:
  // The entry of `key`, if there is one.
  std::optional<V> find(Key key) const {
    std::lock_guard lock(m_mutex);
    if (m_entries == nullptr) return std::nullopt;
    auto it = m_entries->find(key);
    if (it == m_entries->end()) return std::nullopt;
    return it->second;
  }
  // The entry of `key`, or `fallback` when there is none.
  V getOr(Key key, V const& fallback) const {
    std::optional<V> entry = find(key);
    return entry ? *entry : fallback;
  }
  bool contains(Key key) const { return find(key).has_value(); }
  // Inserts or replaces the entry of `key`. Ignored once the map was torn down at exit.
  void set(Key key, V value) {
    std::lock_guard lock(m_mutex);
    if (m_entries != nullptr) m_entries->insert_or_assign(key, std::move(value));
  }
  void erase(Key key) noexcept {
    std::lock_guard lock(m_mutex);
    if (m_entries != nullptr) m_entries->erase(key);
  }
};

// The map of a sparse collection: it owns one collection per element that has read it, made on
// the first read and deleted with its entry. The same rules as SparseMap: every access takes the
// mutex, and after the teardown at exit the map is empty and makes nothing. A collection is freed
// outside the lock, so that a collection's teardown never runs under it.
template <class Key, class T>
class SparseOwningMap : public SparseEntries<std::unordered_map<Key, std::unique_ptr<T>>> {
  using SparseEntries<std::unordered_map<Key, std::unique_ptr<T>>>::m_mutex;
  using SparseEntries<std::unordered_map<Key, std::unique_ptr<T>>>::m_entries;

 public:
  // The collection of `key`, or null when it has none.
  T* peek(Key key) const {
    std::lock_guard lock(m_mutex);
    if (m_entries == nullptr) return nullptr;
    auto it = m_entries->find(key);
    return it == m_entries->end() ? nullptr : it->second.get();
  }
  // The collection of `key`, made by `make` (which must not touch this map) when it has none;
  // null once the map was torn down at exit.
  template <class Make>
  T* getOrMake(Key key, Make&& make) {
    if (T* held = peek(key)) return held;
    std::unique_ptr<T> made = std::forward<Make>(make)();
    std::lock_guard lock(m_mutex);
    if (m_entries == nullptr) return nullptr;
    auto [it, inserted] = m_entries->try_emplace(key, std::move(made));
    return it->second.get();  // a `made` that lost a race is freed on return
  }
  bool contains(Key key) const { return peek(key) != nullptr; }
  // Erases the entry of `key` and frees its collection.
  void erase(Key key) noexcept {
    std::unique_ptr<T> gone;
    {
      std::lock_guard lock(m_mutex);
      if (m_entries == nullptr) return;
      auto it = m_entries->find(key);
      if (it == m_entries->end()) return;
      gone = std::move(it->second);
      m_entries->erase(it);
    }
  }
};

// Tears a sparse map down when the library's static objects are destroyed. Defined right after its
// map, so maps are torn down in the reverse order of their construction.
template <class Map>
class SparseMapTeardown {
 public:
  explicit SparseMapTeardown(Map& map) noexcept : m_map(map) {}
  SparseMapTeardown(SparseMapTeardown const&) = delete;
  SparseMapTeardown& operator=(SparseMapTeardown const&) = delete;
  ~SparseMapTeardown() { m_map.tearDown(); }

 private:
  Map& m_map;
};

}  // namespace dravik::lang::view::elements
