#include <windows.h>

#include <cstdlib>

#include "dedup/memory/large_allocation.h"

namespace dedup {

namespace {
constexpr size_t kMapThreshold = 1u << 20;  // below: the heap, whose pages are reused
}  // namespace

void* AllocateLarge(size_t bytes, bool /*zeroed*/) {
    if (bytes < kMapThreshold) return std::calloc(1, bytes == 0 ? 1 : bytes);
    // Committed pages come zeroed and are given back whole by VirtualFree.
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void FreeLarge(void* block, size_t bytes) {
    if (block == nullptr) return;
    if (bytes < kMapThreshold) {
        std::free(block);
    } else {
        VirtualFree(block, 0, MEM_RELEASE);
    }
}

void ReleaseFreedLarge() {}

}  // namespace dedup
