#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "dedup/memory/large_allocation.h"

namespace dedup {

namespace {

constexpr size_t kHugePageThreshold = 4u << 20;
constexpr size_t kMapThreshold = 1u << 20;  // below: the heap, whose pages are reused
constexpr size_t kPage = 4096;

// Large blocks freed and not yet taken again, latest last.
struct FreedBlocks {
    struct Block {
        void* start;
        size_t bytes;
    };
    std::mutex mutex;
    std::vector<Block> blocks;
};

FreedBlocks& Freed() {
    static FreedBlocks freed;
    return freed;
}

size_t MappedSize(size_t bytes) { return (bytes + kPage - 1) / kPage * kPage; }

// The latest kept block that holds bytes, and not more than twice as many (its tail goes
// back to the system), or null; all others go back to the system.
void* TakeFreed(size_t bytes) {
    FreedBlocks& freed = Freed();
    std::lock_guard<std::mutex> lock(freed.mutex);
    const size_t wanted = MappedSize(bytes);
    void* taken = nullptr;
    for (size_t i = freed.blocks.size(); i-- > 0;) {
        const FreedBlocks::Block block = freed.blocks[i];
        if (taken == nullptr && block.bytes >= wanted && block.bytes / 2 <= wanted) {
            taken = block.start;
            if (block.bytes > wanted)
                munmap(static_cast<char*>(block.start) + wanted, block.bytes - wanted);
        } else {
            munmap(block.start, block.bytes);
        }
    }
    freed.blocks.clear();
    return taken;
}

}  // namespace

void* AllocateLarge(size_t bytes, bool zeroed) {
    if (bytes < kMapThreshold) return std::calloc(1, bytes == 0 ? 1 : bytes);
    if (void* block = TakeFreed(bytes)) {
        if (zeroed) std::memset(block, 0, bytes);
        return block;
    }
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return nullptr;
    if (bytes >= kHugePageThreshold) madvise(block, bytes, MADV_HUGEPAGE);
    return block;
}

void FreeLarge(void* block, size_t bytes) {
    if (block == nullptr) return;
    if (bytes < kMapThreshold) {
        std::free(block);
        return;
    }
    FreedBlocks& freed = Freed();
    std::lock_guard<std::mutex> lock(freed.mutex);
    freed.blocks.push_back({block, MappedSize(bytes)});
}

void ReleaseFreedLarge() {
    FreedBlocks& freed = Freed();
    std::lock_guard<std::mutex> lock(freed.mutex);
    for (const FreedBlocks::Block& block : freed.blocks) munmap(block.start, block.bytes);
    freed.blocks.clear();
}

}  // namespace dedup
