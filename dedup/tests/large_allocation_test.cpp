#include "dedup/memory/large_allocation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace dedup {
namespace {

// A block freed and taken again (as the counting tables' memory is by the sort) comes
// zeroed when asked, whatever it held; sizes just below and above the kept block's, and
// more than twice smaller, all work.
TEST(LargeAllocation, ReusedBlocksComeZeroed) {
    constexpr size_t kBytes = size_t{8} << 20;
    for (const size_t next : {kBytes, kBytes - 4096 - 1, kBytes / 3, kBytes + 4096}) {
        auto* first = static_cast<unsigned char*>(AllocateLarge(kBytes));
        ASSERT_NE(first, nullptr);
        std::memset(first, 0xAB, kBytes);
        FreeLarge(first, kBytes);
        auto* second = static_cast<unsigned char*>(AllocateLarge(next));
        ASSERT_NE(second, nullptr);
        EXPECT_TRUE(std::all_of(second, second + next, [](unsigned char b) { return b == 0; }))
            << next;
        std::memset(second, 0xCD, next);  // all of it is the caller's
        FreeLarge(second, next);
        ReleaseFreedLarge();
    }
}

// A block with room (the counting's tables) is taken again for more than it held, up to
// its room (the sort's array), and for less: each time zeroed and all of it usable.
TEST(LargeAllocation, BlocksWithRoomTakenAgainForMore) {
    constexpr size_t kBytes = size_t{8} << 20;
    for (const size_t next : {kBytes + kBytes / 2, 2 * kBytes, kBytes / 2 + 4096, 3 * kBytes}) {
        auto* first = static_cast<unsigned char*>(AllocateLargeWithRoom(kBytes, 2 * kBytes));
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(std::all_of(first, first + kBytes, [](unsigned char b) { return b == 0; }));
        std::memset(first, 0xAB, kBytes);
        FreeLarge(first, kBytes);
        auto* second = static_cast<unsigned char*>(AllocateLarge(next));
        ASSERT_NE(second, nullptr);
        EXPECT_TRUE(std::all_of(second, second + next, [](unsigned char b) { return b == 0; }))
            << next;
        std::memset(second, 0xCD, next);
        FreeLarge(second, next);
        // Taken once more, whatever it grew to.
        auto* third = static_cast<unsigned char*>(AllocateLarge(next));
        ASSERT_NE(third, nullptr);
        EXPECT_TRUE(std::all_of(third, third + next, [](unsigned char b) { return b == 0; }))
            << next;
        FreeLarge(third, next);
        ReleaseFreedLarge();
    }
}

}  // namespace
}  // namespace dedup
