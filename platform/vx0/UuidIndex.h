// UuidIndex: a model's table from element UUID to element, a linear-probing table (see
// LinearProbingTable.h) whose free slots are those without an element.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <boost/uuid/uuid.hpp>

#include "platform/vx0/LinearProbingTable.h"

namespace vx::zero {

template <class Element>
class UuidIndex {
 public:
  std::size_t size() const noexcept { return m_table.size(); }
  // How many entries fit before the table grows (three quarters of the slots).
  std::size_t capacity() const noexcept { return m_table.capacity(); }
  // Room for `entries` entries without growing.
  void reserve(std::size_t entries) { m_table.reserve(entries); }

  // The element under `uuid`, or null.
  Element* find(boost::uuids::uuid const& uuid) const noexcept {
    Element* const* held = m_table.find(uuid);
    return held == nullptr ? nullptr : *held;
  }
  // Asks for the memory of the entry of `uuid`, ahead of a lookup that would wait for it.
  void prefetch(boost::uuids::uuid const& uuid) const noexcept { m_table.prefetch(uuid); }
  // Enters or replaces the element under `uuid` (not null); the one it replaces, or null. Raises
  // only when the table must grow and cannot; it is then unchanged.
  Element* set(boost::uuids::uuid const& uuid, Element* element) {
    Element* entered = element;
    auto [held, inserted] = m_table.emplace(uuid, std::move(entered));
    return inserted ? nullptr : std::exchange(*held, element);
  }
  // Removes the entry of `uuid`; false when there is none.
  bool erase(boost::uuids::uuid const& uuid) noexcept { return m_table.take(uuid).has_value(); }
  void clear() noexcept { m_table.clear(); }

 private:
  struct Traits {
    // Both halves of the UUID mixed, so that UUIDs that differ in a few bits only (counted or
    // name-based ones) still spread over the table.
    static std::uint64_t hash(boost::uuids::uuid const& uuid) noexcept {
      std::uint64_t low = 0, high = 0;
      std::memcpy(&low, uuid.data, sizeof low);
      std::memcpy(&high, uuid.data + sizeof low, sizeof high);
      std::uint64_t h = low ^ (high * 0x9e3779b97f4a7c15ULL);
      h ^= h >> 31;
      h *= 0xbf58476d1ce4e5b9ULL;
      h ^= h >> 29;
      return h;
    }
    static bool isFree(boost::uuids::uuid const&, Element* element) noexcept { return element == nullptr; }
  };
  LinearProbingTable<boost::uuids::uuid, Element*, Traits> m_table;
};

}  // namespace vx::zero
