// Heap allocations of the whole process, counted by a malloc hook in the benchmark
// program that links this (operator new and every library's allocations go through
// malloc and friends). Under the sanitizers, whose allocator the hook would bypass,
// nothing is counted and the count stays 0.
#pragma once

namespace quelix_bench {

long AllocationCount();

}  // namespace quelix_bench
