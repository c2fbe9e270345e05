// The benchmark binary's global operator new and delete: malloc and free, counting blocks and
// their usable bytes per thread while the thread counts. They replace the standard ones for the whole process, the
// library's allocations included.
#include "bench/AllocationCounter.h"

#include <malloc.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace bench {
namespace {

// Tallies heap use per thread without a lock, because both the counts and the switch are
// thread-local. The new operators below end in allocate or allocateAligned, which pass the block
// through counted, and the delete operators end in release. Either side touches the tally only
// while the thread's depth is above zero, so a reader takes a snapshot after beginCounting and
// subtracts it later.
thread_local AllocationCounts counts;
// A depth, not a flag: an inner begin and end pair leaves the outer one counting. Each begin needs
// its end on the same thread.
thread_local int counting = 0;

void* counted(void* block) noexcept {
  if (counting != 0 && block != nullptr) {
    ++counts.allocations;
    // The usable size, not the requested one, because release can ask for the same figure again
    // and so subtract exactly what was added.
    counts.liveBytes += static_cast<std::int64_t>(malloc_usable_size(block));
  }
  return block;
}

void* allocate(std::size_t size) {
  // malloc(0) may return null, which would be taken for a failure here, so an empty request asks
  // for one byte.
  void* block = counted(std::malloc(size == 0 ? 1 : size));
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
  std::size_t const align = static_cast<std::size_t>(alignment);
  // aligned_alloc wants a size that is a multiple of the alignment: 100 bytes at 64 become (100 +
  // 63) / 64 * 64 = 128.
  void* block = counted(std::aligned_alloc(align, (size + align - 1) / align * align));
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void release(void* block) noexcept {
  if (block == nullptr) return;
  // The size must be read before the free. The freeing thread is charged, so its liveBytes can
  // fall below zero for blocks another thread allocated.
  if (counting != 0) counts.liveBytes -= static_cast<std::int64_t>(malloc_usable_size(block));
  std::free(block);
}

}  // namespace

AllocationCounts allocationCounts() noexcept { return counts; }
void beginCounting() noexcept { ++counting; }
void endCounting() noexcept { --counting; }

}  // namespace bench

void* operator new(std::size_t size) { return bench::allocate(size); }
void* operator new[](std::size_t size) { return bench::allocate(size); }
void* operator new(std::size_t size, std::nothrow_t const&) noexcept {
  // An exception leaving this noexcept function would end the process, so bad_alloc becomes the
  // null that nothrow callers test for.
  try {
    return bench::allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, std::nothrow_t const& tag) noexcept { return operator new(size, tag); }
void* operator new(std::size_t size, std::align_val_t alignment) { return bench::allocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return bench::allocateAligned(size, alignment); }

void operator delete(void* block) noexcept { bench::release(block); }
void operator delete[](void* block) noexcept { bench::release(block); }
// The size is ignored, as free needs only the pointer.
void operator delete(void* block, std::size_t) noexcept { bench::release(block); }
void operator delete[](void* block, std::size_t) noexcept { bench::release(block); }
void operator delete(void* block, std::nothrow_t const&) noexcept { bench::release(block); }
void operator delete[](void* block, std::nothrow_t const&) noexcept { bench::release(block); }
// Blocks from aligned_alloc go back through plain free, so the alignment is not needed either.
void operator delete(void* block, std::align_val_t) noexcept { bench::release(block); }
void operator delete[](void* block, std::align_val_t) noexcept { bench::release(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { bench::release(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { bench::release(block); }
