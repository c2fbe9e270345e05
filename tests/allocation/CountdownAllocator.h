// The allocator of the allocation failure tests: this executable replaces the global allocator
// (CountdownAllocator.cpp) with one that counts the allocations not freed yet and can be armed
// to fail the n-th allocation from now on.
#pragma once

#include <atomic>

extern std::atomic<long> g_countdown;    // > 0: the allocation that brings it to 0 fails
extern std::atomic<long> g_outstanding;  // allocations not freed yet

// The n-th allocation from now on fails; 0 disarms.
inline void failAllocation(long n) { g_countdown.store(n); }
// Whether the armed failure has not been reached yet.
inline bool failureLeft() { return g_countdown.load() > 0; }
