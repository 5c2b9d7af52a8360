#include "large_allocation.h"

#include <sys/mman.h>

namespace dedup {

namespace {
constexpr size_t kHugePageThreshold = 4u << 20;
}

void* AllocateLarge(size_t bytes) {
    if (bytes == 0) bytes = 1;
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return nullptr;
    if (bytes >= kHugePageThreshold) madvise(block, bytes, MADV_HUGEPAGE);
    return block;
}

void FreeLarge(void* block, size_t bytes) {
    if (block != nullptr) munmap(block, bytes == 0 ? 1 : bytes);
}

}  // namespace dedup
