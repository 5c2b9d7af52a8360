#pragma once
// The system's side of the large blocks (large_allocation.h): fresh zeroed pages, given
// back whole or in part. For large_allocation.cpp alone.

#include <cstddef>

namespace dedup {

// The size a block of bytes takes in whole pages.
size_t BlockSize(size_t bytes);

// A block of fresh zeroed pages for bytes, or nullptr when memory is exhausted; where the
// platform can, in address space for room bytes (a BlockSize, at least bytes) that GrowBlock
// may later fill.
void* FreshBlock(size_t bytes, size_t room);

// Makes the pages of a block from bytes to (both BlockSizes, within the block's room) usable,
// fresh and zeroed; false when the platform keeps no room or memory is exhausted.
bool GrowBlock(void* block, size_t bytes, size_t to);

// Makes the pages of [start, start + bytes) of a block present and writable, as they are
// (fresh ones zeroed); may be called for parts of one block from several threads at once.
// A no-op where FreshBlock brings its pages in already (PagesComeWithBlocks).
void BringInPages(char* start, size_t bytes);
bool PagesComeWithBlocks();

// Gives back a block of BlockSize bytes from FreshBlock (its room with it).
void ReturnBlock(void* block, size_t bytes);

// Gives back the pages of a block from keep (a BlockSize) to bytes; the block keeps its
// first keep bytes, and is later given back as a block of keep bytes.
void ReturnTail(void* block, size_t keep, size_t bytes);

}  // namespace dedup
