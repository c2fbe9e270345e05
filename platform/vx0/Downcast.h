// downcast: dynamic_cast along a single-inheritance hierarchy with a fast path for the types it
// has accepted before. Each target type keeps the dynamic types of the last objects it accepted
// (a few slots, overwritten in turn); an object of one of those types is converted by static_cast,
// any other goes through dynamic_cast, which fills a slot when it succeeds. The undo records and
// collections convert the same few classes over and over, and a dynamic_cast walks the class
// hierarchy each time.
//
// Only for hierarchies without virtual or repeated bases, where static_cast is the right
// conversion of every object whose dynamic type derives from the target.
#pragma once

#include <atomic>
#include <cstddef>
#include <type_traits>
#include <typeinfo>

namespace vx::zero {

namespace detail {
template <class Target>
struct AcceptedTypes {
  static constexpr std::size_t kSlots = 4;
  static inline std::atomic<std::type_info const*> slots[kSlots] = {};
  static inline std::atomic<std::size_t> nextSlot{0};

  static bool known(std::type_info const* type) noexcept {
    for (auto const& slot : slots)
      if (slot.load(std::memory_order_relaxed) == type) return true;
    return false;
  }
  static void remember(std::type_info const* type) noexcept {
    std::size_t const slot = nextSlot.fetch_add(1, std::memory_order_relaxed) % kSlots;
    slots[slot].store(type, std::memory_order_relaxed);
  }
};
}  // namespace detail

// The object as a Target (const kept), or null when it is none (or null itself).
template <class Target, class Source>
requires std::is_polymorphic_v<Source> && std::is_base_of_v<Source, Target> Target* downcast(Source* object) noexcept {
  if (object == nullptr) return nullptr;
  using Plain = std::remove_cv_t<Target>;
  std::type_info const* const type = &typeid(*object);
  if (type == &typeid(Plain) || detail::AcceptedTypes<Plain>::known(type)) return static_cast<Target*>(object);
  Target* const converted = dynamic_cast<Target*>(object);
  if (converted != nullptr) detail::AcceptedTypes<Plain>::remember(type);
  return converted;
}

}  // namespace vx::zero
