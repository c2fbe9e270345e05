// The replaced global allocator of FailingAllocator.h: malloc and free, with a count of the
// blocks not freed yet and a countdown to the allocation that fails.
#include "FailingAllocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> g_countdown{0};    // > 0: the allocation that brings it to 0 fails
std::atomic<long> g_outstanding{0};  // allocations not freed yet

void* allocate(std::size_t size) {
  if (g_countdown.load(std::memory_order_relaxed) > 0 && g_countdown.fetch_sub(1) == 1) throw std::bad_alloc();
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  g_outstanding.fetch_add(1, std::memory_order_relaxed);
  return p;
}
void release(void* p) noexcept {
  if (p == nullptr) return;
  g_outstanding.fetch_sub(1, std::memory_order_relaxed);
  std::free(p);
}
}  // namespace

namespace failing_allocator {
void failAllocation(long n) { g_countdown.store(n); }
bool failureLeft() { return g_countdown.load() > 0; }
long outstanding() { return g_outstanding.load(); }
}  // namespace failing_allocator

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, std::nothrow_t const&) noexcept {
  try {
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
