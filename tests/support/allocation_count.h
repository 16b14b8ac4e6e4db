// Heap allocations of the whole process, counted by a malloc hook in the program that
// links this (operator new and every library's allocations go through malloc and friends).
// Under the sanitizers, whose allocator the hook would bypass, nothing is counted.
#pragma once

namespace quelix_support {

// Allocations since the program started; stays 0 when not counted.
long AllocationCount();
// Whether the hook counts in this build.
bool AllocationsCounted();

}  // namespace quelix_support
