// reserveOneMore: room for one more entry in a vector or an unordered container before a change
// that must not fail halfway, grown geometrically so that N single inserts stay O(N) in total.
#pragma once

#include <algorithm>
#include <cstddef>

namespace vx::zero {

// The growth itself, kept out of line so that the test of reserveOneMore, made at every insert,
// stays small enough to inline.
template <class Container>
[[gnu::noinline]] void growForOneMore(Container& container) {
  container.reserve(std::max<std::size_t>(16, 2 * container.size()));
}

template <class Container>
inline void reserveOneMore(Container& container) {
  std::size_t const wanted = container.size() + 1;
  if constexpr (requires { container.capacity(); }) {
    if (wanted <= container.capacity()) [[likely]]
      return;
  } else {
    if (static_cast<double>(wanted) <= static_cast<double>(container.bucket_count()) * container.max_load_factor())
      return;
  }
  growForOneMore(container);
}

}  // namespace vx::zero
