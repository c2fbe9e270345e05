// The allocator of the allocation failure tests: this executable replaces the global allocator
// (CountdownAllocator.cpp) with one that counts the allocations not freed yet and can be armed
// to fail the n-th allocation from now on.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "platform/vx0/PooledAllocation.h"

extern std::atomic<long> g_countdown;    // > 0: the allocation that brings it to 0 fails
extern std::atomic<long> g_outstanding;  // allocations not freed yet

// The n-th allocation from now on fails; 0 disarms.
inline void failAllocation(long n) { g_countdown.store(n); }
// Whether the armed failure has not been reached yet.
inline bool failureLeft() { return g_countdown.load() > 0; }

// Runs `run(k)` for k = 1, 2, ..., which arms the k-th allocation to fail, makes its calls and
// answers whether the failure was reached, until it no longer is. Each run must leave nothing
// allocated once it is over: the free lists are emptied around it, so that every block it takes
// (elements, records, storages) comes from the heap, where it can fail, and is counted. Returns
// the number of failing allocations that were reached.
template <class Run>
long failEachAllocationInTurn(Run&& run, char const* what) {
  for (long k = 1;; ++k) {
    SCOPED_TRACE("failing allocation " + std::to_string(k));
    vx::zero::pooled::trim();
    long const outstanding = g_outstanding.load();
    bool const reached = run(k);
    failAllocation(0);
    vx::zero::pooled::trim();
    EXPECT_EQ(g_outstanding.load(), outstanding) << "allocation " << k << " leaked";
    if (!reached || ::testing::Test::HasFailure()) return k - 1;
    if (k > 100000) {
      ADD_FAILURE() << "the " << what << " never ran without failure";
      return k;
    }
  }
}
