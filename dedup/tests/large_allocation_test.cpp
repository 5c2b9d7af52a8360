#include "dedup/memory/large_allocation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace dedup {
namespace {

// Writes all over a block of bytes and frees it, then takes a block of next bytes, which
// must come zeroed and be the caller's whole; returns it, written all over again.
unsigned char* FreedAndTakenAgain(unsigned char* block, size_t bytes, size_t next) {
    std::memset(block, 0xAB, bytes);
    FreeLarge(block, bytes);
    auto* again = static_cast<unsigned char*>(AllocateLarge(next));
    EXPECT_NE(again, nullptr);
    if (again == nullptr) return nullptr;
    EXPECT_TRUE(std::all_of(again, again + next, [](unsigned char b) { return b == 0; })) << next;
    std::memset(again, 0xCD, next);
    return again;
}

// A block freed and taken again (as the counting tables' memory is by the sort) comes
// zeroed when asked, whatever it held; sizes just below and above the kept block's, and
// more than twice smaller, all work.
TEST(LargeAllocation, ReusedBlocksComeZeroed) {
    constexpr size_t kBytes = size_t{8} << 20;
    for (const size_t next : {kBytes, kBytes - 4096 - 1, kBytes / 3, kBytes + 4096}) {
        auto* first = static_cast<unsigned char*>(AllocateLarge(kBytes));
        ASSERT_NE(first, nullptr);
        unsigned char* second = FreedAndTakenAgain(first, kBytes, next);
        FreeLarge(second, next);
        ReleaseFreedLarge();
    }
}

// A block with room (the counting's tables) is taken again for more than it held, up to
// its room (the sort's array), for less, and beyond: each time zeroed and all of it usable,
// and once more after that, whatever it grew to.
TEST(LargeAllocation, BlocksWithRoomTakenAgainForMore) {
    constexpr size_t kBytes = size_t{8} << 20;
    for (const size_t next : {kBytes + kBytes / 2, 2 * kBytes, kBytes / 2 + 4096, 3 * kBytes}) {
        auto* first = static_cast<unsigned char*>(AllocateLargeWithRoom(kBytes, 2 * kBytes));
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(std::all_of(first, first + kBytes, [](unsigned char b) { return b == 0; }));
        unsigned char* second = FreedAndTakenAgain(first, kBytes, next);
        unsigned char* third = FreedAndTakenAgain(second, next, next);
        FreeLarge(third, next);
        ReleaseFreedLarge();
    }
}

}  // namespace
}  // namespace dedup
