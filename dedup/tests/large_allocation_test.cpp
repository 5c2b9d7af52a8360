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

}  // namespace
}  // namespace dedup
