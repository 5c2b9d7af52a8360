#include <windows.h>

#include "dedup/memory/large_blocks.h"

namespace dedup {

namespace {
constexpr size_t kPage = 4096;
}  // namespace

size_t BlockSize(size_t bytes) {
    return (bytes + kPage - 1) / kPage * kPage;
}

namespace {

// Committed pages come zeroed. Locking them once brings them all in at one call, where
// the system lets it (wine does; Windows within the working set's quota only), which costs
// less than faulting them in one at a time as the block is first written.
void* Commit(void* pages, size_t bytes) {
    void* block = VirtualAlloc(pages, bytes, MEM_COMMIT, PAGE_READWRITE);
    if (block != nullptr && VirtualLock(block, bytes)) VirtualUnlock(block, bytes);
    return block;
}

}  // namespace

// The room is reserved address space alone: it costs nothing until committed.
void* FreshBlock(size_t bytes, size_t room) {
    void* block = VirtualAlloc(nullptr, room, MEM_RESERVE, PAGE_READWRITE);
    if (block == nullptr) return nullptr;
    if (Commit(block, bytes) == nullptr) {
        VirtualFree(block, 0, MEM_RELEASE);
        return nullptr;
    }
    return block;
}

// Commit brings the pages in already, where the system lets it lock them.
void BringInPages(char* /*start*/, size_t /*bytes*/) {}
bool PagesComeWithBlocks() {
    return true;
}

bool GrowBlock(void* block, size_t bytes, size_t to) {
    return Commit(static_cast<char*>(block) + bytes, to - bytes) != nullptr;
}

// A reservation goes back whole, whatever part of it is still committed.
void ReturnBlock(void* block, size_t /*bytes*/) {
    VirtualFree(block, 0, MEM_RELEASE);
}

void ReturnTail(void* block, size_t keep, size_t bytes) {
    VirtualFree(static_cast<char*>(block) + keep, bytes - keep, MEM_DECOMMIT);
}

}  // namespace dedup
