// The global allocator of a test executable that links FailingAllocator.cpp (the allocation
// tests, the model test): it counts the allocations not freed yet and can be armed to fail one.
#pragma once

namespace failing_allocator {
// The n-th allocation from now on raises std::bad_alloc; 0 disarms.
void failAllocation(long n);
// Whether an armed failure has not been reached yet.
bool failureLeft();
// The allocations not freed yet.
long outstanding();
}  // namespace failing_allocator
