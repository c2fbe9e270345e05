// UuidIndex: a model's table from element UUID to element. Open addressing with linear probing in
// one array of (UUID, element) slots, so that a lookup reads one or two neighbouring cache lines
// instead of following list nodes scattered over the heap; a removal shifts the following entries
// back, so no tombstones pile up when undo and redo remove and add the same elements again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>
#include <boost/uuid/uuid.hpp>

namespace vx::zero {

template <class Element>
class UuidIndex {
 public:
  UuidIndex() = default;
  UuidIndex(UuidIndex const&) = delete;
  UuidIndex& operator=(UuidIndex const&) = delete;

  std::size_t size() const noexcept { return m_size; }
  // How many entries fit before the table grows (three quarters of the slots).
  std::size_t capacity() const noexcept { return m_slots.size() - m_slots.size() / 4; }
  // Room for `entries` entries without growing.
  void reserve(std::size_t entries) {
    std::size_t slots = kMinSlots;
    while (slots - slots / 4 < entries) slots *= 2;
    if (slots > m_slots.size()) rehash(slots);
  }

  // The element under `uuid`, or null.
  Element* find(boost::uuids::uuid const& uuid) const noexcept {
    if (m_slots.empty()) return nullptr;
    for (std::size_t i = home(uuid);; i = next(i)) {
      Slot const& slot = m_slots[i];
      if (slot.element == nullptr) return nullptr;
      if (slot.uuid == uuid) return slot.element;
    }
  }
  // Enters or replaces the element under `uuid` (not null); the one it replaces, or null. Raises
  // only when the table must grow and cannot; it is then unchanged.
  Element* set(boost::uuids::uuid const& uuid, Element* element) {
    if (m_size + 1 > capacity()) {
      // A replacement needs no room; only a new entry makes the table grow.
      if (!m_slots.empty()) {
        if (Slot* slot = slotOf(uuid)) return std::exchange(slot->element, element);
      }
      reserve(2 * m_size + 1);
    }
    // One walk from the home slot finds the entry, or the free slot where it goes.
    for (std::size_t i = home(uuid);; i = next(i)) {
      Slot& slot = m_slots[i];
      if (slot.element == nullptr) {
        slot = Slot{uuid, element};
        ++m_size;
        return nullptr;
      }
      if (slot.uuid == uuid) return std::exchange(slot.element, element);
    }
  }
  // Removes the entry of `uuid`; false when there is none.
  bool erase(boost::uuids::uuid const& uuid) noexcept {
    Slot* slot = m_slots.empty() ? nullptr : slotOf(uuid);
    if (slot == nullptr) return false;
    std::size_t hole = static_cast<std::size_t>(slot - m_slots.data());
    // Entries after the hole that could sit in it (their home is not between the hole and
    // themselves) move back into it, so that every entry stays reachable from its home.
    for (std::size_t i = next(hole); m_slots[i].element != nullptr; i = next(i)) {
      std::size_t const distanceToHome = (i - home(m_slots[i].uuid)) & mask();
      std::size_t const distanceToHole = (i - hole) & mask();
      if (distanceToHome >= distanceToHole) {
        m_slots[hole] = m_slots[i];
        hole = i;
      }
    }
    m_slots[hole] = Slot();
    --m_size;
    return true;
  }
  void clear() noexcept {
    std::vector<Slot>().swap(m_slots);
    m_size = 0;
  }

 private:
  static constexpr std::size_t kMinSlots = 16;
  struct Slot {
    boost::uuids::uuid uuid{};
    Element* element = nullptr;  // null: the slot is free
  };

  std::size_t mask() const noexcept { return m_slots.size() - 1; }
  std::size_t next(std::size_t i) const noexcept { return (i + 1) & mask(); }
  // Both halves of the UUID mixed, so that UUIDs that differ in a few bits only (counted or
  // name-based ones) still spread over the table.
  std::size_t home(boost::uuids::uuid const& uuid) const noexcept {
    std::uint64_t low = 0, high = 0;
    std::memcpy(&low, uuid.data, sizeof low);
    std::memcpy(&high, uuid.data + sizeof low, sizeof high);
    std::uint64_t h = low ^ (high * 0x9e3779b97f4a7c15ULL);
    h ^= h >> 31;
    h *= 0xbf58476d1ce4e5b9ULL;
    h ^= h >> 29;
    return static_cast<std::size_t>(h) & mask();
  }
  Slot* slotOf(boost::uuids::uuid const& uuid) noexcept {
    for (std::size_t i = home(uuid);; i = next(i)) {
      Slot& slot = m_slots[i];
      if (slot.element == nullptr) return nullptr;
      if (slot.uuid == uuid) return &slot;
    }
  }
  // Puts an entry that is not in the table into the first free slot from its home.
  void place(boost::uuids::uuid const& uuid, Element* element) noexcept {
    std::size_t i = home(uuid);
    while (m_slots[i].element != nullptr) i = next(i);
    m_slots[i] = Slot{uuid, element};
  }
  void rehash(std::size_t slots) {
    std::vector<Slot> old(slots);
    old.swap(m_slots);
    for (Slot const& slot : old)
      if (slot.element != nullptr) place(slot.uuid, slot.element);
  }

  std::vector<Slot> m_slots;  // a power of two of them, or none
  std::size_t m_size = 0;
};

}  // namespace vx::zero
