// The replaced global allocator of the allocation failure tests (see CountdownAllocator.h).
#include "CountdownAllocator.h"

#include <cstdlib>
#include <new>

// Every operator new here ends in allocate and every operator delete in release, which keep the
// two counters that tests arm and read.
std::atomic<long> g_countdown{0};
std::atomic<long> g_outstanding{0};

namespace {
void* allocate(std::size_t size) {
  // Armed with 2, the first call leaves 1 and proceeds; the second reaches 0 and throws before
  // anything is allocated or counted. The load keeps disarmed calls from counting below 0.
  if (g_countdown.load(std::memory_order_relaxed) > 0 && g_countdown.fetch_sub(1) == 1) throw std::bad_alloc();
  // malloc(0) may return null, which would pass for a failure.
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  g_outstanding.fetch_add(1, std::memory_order_relaxed);
  return p;
}
void release(void* p) noexcept {
  // Null was never counted, so it must not lower the count.
  if (p == nullptr) return;
  g_outstanding.fetch_sub(1, std::memory_order_relaxed);
  std::free(p);
}
}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, std::nothrow_t const&) noexcept {
  try {
    // An armed failure surfaces here as null.
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, std::nothrow_t const&) noexcept { return operator new(size, std::nothrow); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
