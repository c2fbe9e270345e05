// The per-thread free lists behind PooledAllocation: blocks in size classes of 16 bytes up to 512
// bytes, each class a singly linked list threaded through the free blocks themselves.
#include "platform/vx0/PooledAllocation.h"

#include <cstdint>
#include <new>

namespace vx::zero::pooled {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooling = false;
#else
constexpr bool kPooling = true;
#endif

constexpr std::size_t kGranule = 16;
constexpr std::size_t kClasses = 32;  // blocks of 16, 32, ..., 512 bytes
// Per class and thread; beyond, blocks go to the heap. An undo history of a few thousand entries
// that is dropped and built again (a session of single edits) is served from the lists; trim()
// gives the blocks back when a thread is done with such work.
constexpr std::uint32_t kMostFree = 8192;

struct FreeBlock {
  FreeBlock* next;
};

// A thread's lists. Trivially destructible, so that it can be read at any time, also while the
// thread's objects are destroyed at its exit; the thread's Cleanup object, made when the first
// block goes onto a list, frees the blocks at exit and marks the lists gone.
struct Lists {
  FreeBlock* heads[kClasses];
  std::uint32_t counts[kClasses];
  bool cleanupArmed;
  bool gone;  // blocks given back from now on go straight to the heap
};
thread_local Lists own{};

void freeAll(Lists& lists) noexcept {
  for (std::size_t sizeClass = 0; sizeClass < kClasses; ++sizeClass) {
    FreeBlock*& head = lists.heads[sizeClass];
    while (FreeBlock* block = head) {
      head = block->next;
      ::operator delete(block);
    }
    lists.counts[sizeClass] = 0;
  }
}

struct Cleanup {
  ~Cleanup() {
    own.gone = true;
    freeAll(own);
  }
};

void armCleanup() noexcept {
  thread_local Cleanup cleanup;
  (void)cleanup;
  own.cleanupArmed = true;
}

// The class of a size; kClasses and above for sizes no class holds.
std::size_t classOf(std::size_t size) noexcept { return size == 0 ? 0 : (size - 1) / kGranule; }

}  // namespace

// Every block of a class has the class's full size, whichever way it was made, so that any block
// on a list fits every request of its class.
void* allocate(std::size_t size) {
  std::size_t const sizeClass = classOf(size);
  if (!kPooling || sizeClass >= kClasses) return ::operator new(size);
  Lists& lists = own;
  if (FreeBlock* block = lists.heads[sizeClass]) {
    lists.heads[sizeClass] = block->next;
    --lists.counts[sizeClass];
    return block;
  }
  return ::operator new((sizeClass + 1) * kGranule);
}

void release(void* block, std::size_t size) noexcept {
  if (block == nullptr) return;
  std::size_t const sizeClass = classOf(size);
  if (!kPooling || sizeClass >= kClasses) return ::operator delete(block);
  Lists& lists = own;
  if (lists.gone || lists.counts[sizeClass] >= kMostFree) return ::operator delete(block);
  if (!lists.cleanupArmed) armCleanup();
  auto* freed = static_cast<FreeBlock*>(block);
  freed->next = lists.heads[sizeClass];
  lists.heads[sizeClass] = freed;
  ++lists.counts[sizeClass];
}

void trim() noexcept { freeAll(own); }

}  // namespace vx::zero::pooled
