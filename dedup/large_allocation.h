#pragma once
// Page-aligned anonymous memory for the big arrays of a load. Large blocks ask the
// kernel for transparent huge pages: first touch of fresh memory is the dominant cost
// of a load, and huge pages cut the number of faults by 512.

#include <cstddef>

namespace dedup {

// Returns a block of at least bytes bytes, or nullptr when memory is exhausted.
void* AllocateLarge(size_t bytes);

// Frees a block from AllocateLarge of the same size.
void FreeLarge(void* block, size_t bytes);

}  // namespace dedup
