#pragma once
// The system's side of the large blocks (large_allocation.h): fresh zeroed pages, given
// back whole or in part. For large_allocation.cpp alone.

#include <cstddef>

namespace dedup {

// The size a block of bytes takes in whole pages.
size_t BlockSize(size_t bytes);

// A block of fresh zeroed pages for bytes, or nullptr when memory is exhausted.
void* FreshBlock(size_t bytes);

// Gives back a block of BlockSize bytes from FreshBlock.
void ReturnBlock(void* block, size_t bytes);

// Gives back the pages of a block from keep (a BlockSize) to bytes; the block keeps its
// first keep bytes, and is later given back as a block of keep bytes.
void ReturnTail(void* block, size_t keep, size_t bytes);

}  // namespace dedup
