// Counts of the heap blocks the benchmark binary allocates, through its own global operator new
// and delete (AllocationCounter.cpp), so that a benchmark can report the bytes its model holds
// and the allocations it made per element. Counted per thread: a benchmark reads the counts of
// the thread that does its work.
#pragma once

#include <cstdint>

namespace bench {

struct AllocationCounts {
  std::int64_t allocations = 0;  // blocks allocated so far
  std::int64_t liveBytes = 0;    // usable bytes of the blocks allocated and not yet freed
};

// The counts of the calling thread so far.
AllocationCounts allocationCounts() noexcept;

// The difference of the counts from the moment it was made to now.
class AllocationDelta {
 public:
  AllocationDelta() noexcept : m_start(allocationCounts()) {}
  std::int64_t allocations() const noexcept { return allocationCounts().allocations - m_start.allocations; }
  std::int64_t liveBytes() const noexcept { return allocationCounts().liveBytes - m_start.liveBytes; }

 private:
  AllocationCounts m_start;
};

}  // namespace bench
