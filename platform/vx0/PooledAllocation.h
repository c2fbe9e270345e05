// PooledAllocation: a base that gives a class and all classes derived from it per-thread free
// lists of small blocks. Transactions make and drop change records and old-value storages by the
// thousand, a few at each setter; a block dropped goes onto the dropping thread's list of its size
// and is handed out again by the next allocation of that size there, without a trip through the
// general heap. Each list keeps a bounded number of blocks; beyond that, and for large objects,
// blocks go to and come from the global operator new and delete. Off in sanitizer builds, so that
// the sanitizer sees every allocation.
#pragma once

#include <cstddef>

#include "platform/vx0/Export.h"

namespace vx::zero {

namespace pooled {
// A block of at least `size` bytes, from the calling thread's list when it holds one.
VX_ZERO_API void* allocate(std::size_t size);
// Gives back a block from allocate(size); `size` is the one it was allocated with.
VX_ZERO_API void release(void* block, std::size_t size) noexcept;
// Gives the calling thread's free blocks back to the heap (after a large model or undo history
// of this thread went away, for instance).
VX_ZERO_API void trim() noexcept;
}  // namespace pooled

class VX_ZERO_API PooledAllocation {
 public:
  // Objects of a class with a virtual destructor are given back with the size of their own
  // class, so derived classes of any size share this base.
  static void* operator new(std::size_t size) { return pooled::allocate(size); }
  static void operator delete(void* block, std::size_t size) noexcept { pooled::release(block, size); }
};

}  // namespace vx::zero
