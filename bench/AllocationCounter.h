// Counts of the heap blocks the benchmark binary allocates, through its own global operator new
// and delete (AllocationCounter.cpp), so that a benchmark can report the bytes its model holds
// and the allocations it made per element. Counted per thread, and only while an AllocationDelta
// of that thread exists, so that the timed runs pay nothing for the counting. A block allocated
// before the count began and freed during it is subtracted too: measure work that builds its own
// model.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

#include "platform/vx0/PooledAllocation.h"

namespace bench {

struct AllocationCounts {
  std::int64_t allocations = 0;  // blocks allocated so far
  std::int64_t liveBytes = 0;    // usable bytes of the blocks allocated and not yet freed
};

// The counts of the calling thread so far.
AllocationCounts allocationCounts() noexcept;
// Switches the counting of the calling thread on and off again (nested pairs allowed).
void beginCounting() noexcept;
void endCounting() noexcept;

// Counts while alive: the difference of the counts from the moment it was made to now.
class AllocationDelta {
 public:
  AllocationDelta() noexcept : m_start((beginCounting(), allocationCounts())) {}
  ~AllocationDelta() { endCounting(); }
  AllocationDelta(AllocationDelta const&) = delete;
  AllocationDelta& operator=(AllocationDelta const&) = delete;
  std::int64_t allocations() const noexcept { return allocationCounts().allocations - m_start.allocations; }
  std::int64_t liveBytes() const noexcept { return allocationCounts().liveBytes - m_start.liveBytes; }

 private:
  AllocationCounts m_start;
};

// What a model holds per element and how many heap blocks were allocated per element while it
// was built by `work` (the model `work` returns is destroyed after the counts are read). The
// framework's free lists are emptied first, so that every block the model holds is counted.
struct Footprint {
  double bytes = 0;
  double allocations = 0;
};
template <class Work>
Footprint footprintPerElement(std::size_t elements, Work&& work) {
  vx::zero::pooled::trim();
  AllocationDelta const delta;
  auto const kept = work();
  Footprint const footprint{double(delta.liveBytes()) / double(elements),
                            double(delta.allocations()) / double(elements)};
  benchmark::DoNotOptimize(kept);
  return footprint;
}

// The footprint counters of a library benchmark beside its baseline's.
inline void reportFootprint(benchmark::State& state, Footprint const& library, Footprint const& baseline) {
  state.counters["bytes_per_element"] = library.bytes;
  state.counters["baseline_bytes"] = baseline.bytes;
  state.counters["bytes_vs_baseline"] = library.bytes / baseline.bytes;
  state.counters["allocs_per_element"] = library.allocations;
  state.counters["baseline_allocs"] = baseline.allocations;
}

}  // namespace bench
