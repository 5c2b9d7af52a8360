#include <sys/mman.h>

#include <cstdlib>

#include "dedup/memory/large_allocation.h"

namespace dedup {

namespace {
constexpr size_t kHugePageThreshold = 4u << 20;
constexpr size_t kMapThreshold = 1u << 20;  // below: the heap, whose pages are reused
}  // namespace

void* AllocateLarge(size_t bytes) {
    if (bytes < kMapThreshold) return std::calloc(1, bytes == 0 ? 1 : bytes);
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return nullptr;
    if (bytes >= kHugePageThreshold) madvise(block, bytes, MADV_HUGEPAGE);
    return block;
}

void FreeLarge(void* block, size_t bytes) {
    if (block == nullptr) return;
    if (bytes < kMapThreshold) {
        std::free(block);
    } else {
        munmap(block, bytes);
    }
}

}  // namespace dedup
