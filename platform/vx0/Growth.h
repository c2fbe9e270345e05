// reserveOneMore: room for one more entry in a vector or an unordered container before a change
// that must not fail halfway, grown geometrically so that N single inserts stay O(N) in total.
#pragma once

#include <algorithm>
#include <cstddef>

namespace vx::zero {

template <class Container>
void reserveOneMore(Container& container) {
  std::size_t const wanted = container.size() + 1;
  if constexpr (requires { container.capacity(); }) {
    if (wanted <= container.capacity()) return;
  } else {
    if (static_cast<double>(wanted) <= static_cast<double>(container.bucket_count()) * container.max_load_factor())
      return;
  }
  container.reserve(std::max<std::size_t>(16, 2 * container.size()));
}

}  // namespace vx::zero
