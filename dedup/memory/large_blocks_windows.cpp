#include <windows.h>

#include "dedup/memory/large_blocks.h"

namespace dedup {

namespace {
constexpr size_t kPage = 4096;
}  // namespace

size_t BlockSize(size_t bytes) {
    return (bytes + kPage - 1) / kPage * kPage;
}

// Committed pages come zeroed.
void* FreshBlock(size_t bytes) {
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

// A reservation goes back whole, whatever part of it is still committed.
void ReturnBlock(void* block, size_t /*bytes*/) {
    VirtualFree(block, 0, MEM_RELEASE);
}

void ReturnTail(void* block, size_t keep, size_t bytes) {
    VirtualFree(static_cast<char*>(block) + keep, bytes - keep, MEM_DECOMMIT);
}

}  // namespace dedup
