#include <sys/mman.h>

#include <cstdint>

#include "dedup/memory/large_blocks.h"

namespace dedup {

namespace {
// From this size up, blocks ask the kernel for transparent huge pages: first touch of fresh
// memory is the dominant cost of a load, and huge pages cut the number of faults by 512.
constexpr size_t kHugePageThreshold = 4u << 20;
constexpr size_t kPage = 4096;
}  // namespace

size_t BlockSize(size_t bytes) {
    return (bytes + kPage - 1) / kPage * kPage;
}

// No room is kept: the sort's fresh huge pages cost little next to the rest.
void* FreshBlock(size_t bytes, size_t /*room*/) {
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return nullptr;
    if (bytes >= kHugePageThreshold) madvise(block, bytes, MADV_HUGEPAGE);
    return block;
}

// Asked of the kernel at once where it can, else one write a page of the byte it holds:
// a fresh page holds zero, and nobody else writes the block yet.
void BringInPages(char* start, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    const uintptr_t page = reinterpret_cast<uintptr_t>(start) / kPage * kPage;
    if (madvise(reinterpret_cast<void*>(page), bytes + (reinterpret_cast<uintptr_t>(start) - page),
                MADV_POPULATE_WRITE) == 0)
        return;
#endif
    volatile char* const pages = start;
    for (size_t at = 0; at < bytes; at += kPage) pages[at] = pages[at];
}

// Pages come as they are first touched.
bool PagesComeWithBlocks() {
    return false;
}

bool GrowBlock(void* /*block*/, size_t /*bytes*/, size_t /*to*/) {
    return false;
}

void ReturnBlock(void* block, size_t bytes) {
    munmap(block, bytes);
}

void ReturnTail(void* block, size_t keep, size_t bytes) {
    munmap(static_cast<char*>(block) + keep, bytes - keep);
}

}  // namespace dedup
