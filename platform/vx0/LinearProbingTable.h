// LinearProbingTable: a hash table of (key, value) slots in one array, open addressing with linear
// probing over a power of two of slots, at most three quarters of them used. A lookup reads one or
// two neighbouring cache lines instead of following list nodes scattered over the heap, and an
// entry costs no allocation of its own. A removal shifts the following entries back, so no
// tombstones pile up when the same keys are removed and entered again. Values are moved, never
// copied. The traits say how a key is hashed and which slots are free:
//   static std::uint64_t hash(Key const&) noexcept;
//   static bool isFree(Key const&, Value const&) noexcept;   // true for a default-made slot
// A key or value for which isFree holds is never entered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace vx::zero {

template <class Key, class Value, class Traits>
class LinearProbingTable {
 public:
  LinearProbingTable() = default;
  LinearProbingTable(LinearProbingTable const&) = delete;
  LinearProbingTable& operator=(LinearProbingTable const&) = delete;

  std::size_t size() const noexcept { return m_size; }
  // How many entries fit before the table grows (three quarters of the slots).
  std::size_t capacity() const noexcept { return m_slots.size() - m_slots.size() / 4; }
  // Room for `entries` entries without growing.
  void reserve(std::size_t entries) {
    std::size_t slots = kMinSlots;
    while (slots - slots / 4 < entries) slots *= 2;
    if (slots > m_slots.size()) rehash(slots);
  }

  // The value of `key`, or null.
  Value* find(Key const& key) noexcept {
    Slot* slot = slotOf(key);
    return slot == nullptr ? nullptr : &slot->value;
  }
  Value const* find(Key const& key) const noexcept { return const_cast<LinearProbingTable*>(this)->find(key); }
  // Asks for the memory of `key`'s home slot, ahead of a lookup or an entry of the key.
  void prefetch(Key const& key) const noexcept {
    if (!m_slots.empty()) __builtin_prefetch(&m_slots[home(key)]);
  }

  // The value of `key`, entered as `value` when there was none (then true; otherwise `value` is
  // left as it was). Raises only when the table must grow and cannot; it is then unchanged.
  std::pair<Value*, bool> emplace(Key const& key, Value&& value) {
    if (m_size + 1 > capacity()) {
      // Only a new entry needs room.
      if (Value* held = find(key)) return {held, false};
      reserve(2 * m_size + 1);
    }
    // One walk from the home slot finds the entry, or the free slot where it goes.
    for (std::size_t i = home(key);; i = next(i)) {
      Slot& slot = m_slots[i];
      if (isFree(slot)) {
        slot.key = key;
        slot.value = std::move(value);
        ++m_size;
        return {&slot.value, true};
      }
      if (slot.key == key) return {&slot.value, false};
    }
  }

  // Removes the entry of `key` and hands its value out; nullopt when there is none.
  std::optional<Value> take(Key const& key) noexcept {
    Slot* slot = slotOf(key);
    if (slot == nullptr) return std::nullopt;
    std::optional<Value> taken(std::move(slot->value));
    std::size_t hole = static_cast<std::size_t>(slot - m_slots.data());
    // Entries after the hole that could sit in it (their home is not between the hole and
    // themselves) move back into it, so that every entry stays reachable from its home.
    for (std::size_t i = next(hole); !isFree(m_slots[i]); i = next(i)) {
      std::size_t const distanceToHome = (i - home(m_slots[i].key)) & mask();
      std::size_t const distanceToHole = (i - hole) & mask();
      if (distanceToHome >= distanceToHole) {
        m_slots[hole] = std::move(m_slots[i]);
        hole = i;
      }
    }
    m_slots[hole] = Slot();
    --m_size;
    return taken;
  }

  void clear() noexcept {
    std::vector<Slot>().swap(m_slots);
    m_size = 0;
  }

 private:
  static constexpr std::size_t kMinSlots = 16;
  struct Slot {
    Key key{};
    Value value{};
  };

  static bool isFree(Slot const& slot) noexcept { return Traits::isFree(slot.key, slot.value); }
  std::size_t mask() const noexcept { return m_slots.size() - 1; }
  std::size_t next(std::size_t i) const noexcept { return (i + 1) & mask(); }
  std::size_t home(Key const& key) const noexcept { return static_cast<std::size_t>(Traits::hash(key)) & mask(); }
  Slot* slotOf(Key const& key) noexcept {
    if (m_slots.empty()) return nullptr;
    for (std::size_t i = home(key);; i = next(i)) {
      Slot& slot = m_slots[i];
      if (isFree(slot)) return nullptr;
      if (slot.key == key) return &slot;
    }
  }
  // Puts an entry that is not in the table into the first free slot from its home.
  void place(Slot&& entry) noexcept {
    std::size_t i = home(entry.key);
    while (!isFree(m_slots[i])) i = next(i);
    m_slots[i] = std::move(entry);
  }
  void rehash(std::size_t slots) {
    std::vector<Slot> old(slots);
    old.swap(m_slots);
    for (Slot& slot : old)
      if (!isFree(slot)) place(std::move(slot));
  }

  std::vector<Slot> m_slots;  // a power of two of them, or none
  std::size_t m_size = 0;
};

}  // namespace vx::zero
