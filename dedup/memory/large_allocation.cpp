#include "dedup/memory/large_allocation.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "dedup/memory/large_blocks.h"

// Which blocks come from where, and the freed blocks kept for the next allocation, alike
// on every platform; the pages themselves are the platform's (large_blocks_<platform>.cpp).

namespace dedup {

namespace {

constexpr size_t kMapThreshold = 1u << 20;  // below: the heap, whose pages are reused
// Blocks brought in on the cores: from this size, a thread at least this much of them, and
// at most this many threads.
constexpr size_t kBringInThreshold = size_t{8} << 20;
constexpr size_t kBytesPerBringingThread = size_t{4} << 20;
constexpr size_t kMostBringingThreads = 16;

// Large blocks freed and not yet taken again, latest last.
struct FreedBlocks {
    struct Block {
        void* start;
        size_t bytes;
        size_t room;  // what it may grow to in place
    };
    std::mutex mutex;
    std::vector<Block> blocks;
    // The blocks with room beyond their bytes (AllocateLargeWithRoom), in use or freed.
    std::vector<std::pair<void*, size_t>> rooms;

    size_t RoomOf(void* block, size_t bytes) const {
        for (const auto& [start, room] : rooms) {
            if (start == block) return room;
        }
        return bytes;
    }
    void Return(const Block& block) {
        ReturnBlock(block.start, block.bytes);
        rooms.erase(
            std::remove_if(rooms.begin(), rooms.end(),
                           [&block](const auto& room) { return room.first == block.start; }),
            rooms.end());
    }
};

FreedBlocks& Freed() {
    static FreedBlocks freed;
    return freed;
}

// The latest kept block that holds bytes, and not more than twice as many (its tail goes
// back to the system), or that grows to hold them in its room from at least half of them;
// else null. All others go back to the system.
void* TakeFreed(size_t bytes) {
    FreedBlocks& freed = Freed();
    std::lock_guard<std::mutex> lock(freed.mutex);
    const size_t wanted = BlockSize(bytes);
    void* taken = nullptr;
    for (size_t i = freed.blocks.size(); i-- > 0;) {
        const FreedBlocks::Block block = freed.blocks[i];
        if (taken == nullptr && block.bytes >= wanted && block.bytes / 2 <= wanted) {
            taken = block.start;
            if (block.bytes > wanted) ReturnTail(block.start, wanted, block.bytes);
        } else if (taken == nullptr && block.bytes < wanted && block.room >= wanted &&
                   block.bytes >= wanted / 2 && GrowBlock(block.start, block.bytes, wanted)) {
            taken = block.start;
        } else {
            freed.Return(block);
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
    return FreshBlock(bytes, BlockSize(bytes));
}

void* AllocateLargeWithRoom(size_t bytes, size_t room) {
    if (bytes < kMapThreshold) return AllocateLarge(bytes);
    if (void* block = TakeFreed(bytes)) {
        std::memset(block, 0, bytes);
        return block;
    }
    room = std::max(BlockSize(room), BlockSize(bytes));
    void* block = FreshBlock(bytes, room);
    if (block != nullptr && room > BlockSize(bytes)) {
        FreedBlocks& freed = Freed();
        std::lock_guard<std::mutex> lock(freed.mutex);
        freed.rooms.emplace_back(block, room);
    }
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
    freed.blocks.push_back({block, BlockSize(bytes), freed.RoomOf(block, BlockSize(bytes))});
}

void BringInOnCores(void* start, size_t bytes) {
    // The heap's, or too few pages to pay for threads, or there already.
    if (bytes < kBringInThreshold || PagesComeWithBlocks()) return;
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t threads = std::min({cores, kMostBringingThreads, bytes / kBytesPerBringingThread});
    // Slices of whole huge pages (2 MiB), so that no thread faults in another's.
    constexpr size_t kHugePage = size_t{2} << 20;
    const size_t slice =
        (bytes / std::max<size_t>(threads, 1) + kHugePage - 1) / kHugePage * kHugePage;
    char* const first = static_cast<char*>(start);
    std::vector<std::thread> helpers;
    size_t at = slice;
    try {
        for (; at < bytes; at += slice)
            helpers.emplace_back(BringInPages, first + at, std::min(slice, bytes - at));
    } catch (const std::system_error&) {
        BringInPages(first + at, bytes - at);  // no thread to be had: the rest on this one
    }
    BringInPages(first, std::min(slice, bytes));
    for (std::thread& helper : helpers) helper.join();
}

void ReleaseFreedLarge() {
    FreedBlocks& freed = Freed();
    std::lock_guard<std::mutex> lock(freed.mutex);
    for (const FreedBlocks::Block& block : freed.blocks) freed.Return(block);
    freed.blocks.clear();
}

}  // namespace dedup
