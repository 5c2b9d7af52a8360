// The byte routines agree with a byte-at-a-time reading of what memchr, memcmp and memcpy
// do, and count a byte as a loop over the bytes would, at every length up to a few blocks and every
// start within a block: the byte found or the difference in each place, in the head, the blocks and
// the overlapping last block; bytes above 0x7f ordered as unsigned; nothing written beside a copy.

#include "dedup/byte_routines.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace dedup {
namespace {

// Lengths around the sizes the routines go by (4, 8, 16 bytes), and a long one.
std::vector<size_t> Lengths() {
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 66; ++n) lengths.push_back(n);
    lengths.push_back(1000);
    return lengths;
}

// Bytes that are neither the ones looked for nor the ones changed.
std::vector<unsigned char> Filler(size_t size) {
    std::vector<unsigned char> bytes(size);
    for (size_t k = 0; k < size; ++k) bytes[k] = static_cast<unsigned char>('a' + k % 26);
    return bytes;
}

TEST(ByteRoutinesTest, FindByteFindsTheFirstOnlyWithin) {
    for (const size_t start : {0, 1, 7, 15}) {
        for (const size_t length : Lengths()) {
            std::vector<unsigned char> bytes = Filler(start + length + 16);
            const unsigned char* text = bytes.data() + start;
            // Just beyond the end, never found.
            bytes[start + length] = 0xe9;
            EXPECT_EQ(FindByte(text, 0xe9, length), nullptr) << start << " " << length;
            for (size_t at = 0; at < length; ++at) {
                bytes[start + at] = 0xe9;
                if (at + 1 < length) bytes[start + length - 1] = 0xe9;  // a later one too
                // The value as memchr takes it: an int, here a char of the high bit.
                EXPECT_EQ(FindByte(text, static_cast<char>(0xe9), length), text + at)
                    << start << " " << length << " " << at;
                bytes[start + at] = 'x';
                bytes[start + length - 1] = 'y';
            }
        }
    }
}

TEST(ByteRoutinesTest, CompareBytesOrdersByTheFirstDifferenceUnsigned) {
    for (const size_t start : {0, 3, 15}) {
        for (const size_t length : Lengths()) {
            const std::vector<unsigned char> a = Filler(start + length + 1);
            std::vector<unsigned char> b = a;
            b[start + length] = 'z';  // beyond the end: not compared
            EXPECT_EQ(CompareBytes(a.data() + start, b.data() + start, length), 0)
                << start << " " << length;
            for (size_t at = 0; at < length; ++at) {
                std::vector<unsigned char> high = a, low = a;
                high[start + at] = 0x80;
                low[start + at] = 0x7f;
                if (at + 1 < length) high[start + length - 1] = 0x00;  // a later difference
                EXPECT_GT(CompareBytes(high.data() + start, low.data() + start, length), 0)
                    << start << " " << length << " " << at;
                EXPECT_LT(CompareBytes(low.data() + start, high.data() + start, length), 0)
                    << start << " " << length << " " << at;
            }
        }
    }
}

TEST(ByteRoutinesTest, CountByteCountsWithinOnly) {
    for (const size_t start : {0, 1, 15}) {
        // Beyond 255 blocks too, where the lanes' counts are summed and start again.
        std::vector<size_t> lengths = Lengths();
        lengths.push_back(255 * 16 + 17);
        lengths.push_back(10000);
        for (const size_t length : lengths) {
            std::vector<unsigned char> bytes(start + length + 16, '\n');  // \n beside too
            size_t expected = length;
            EXPECT_EQ(CountByte(bytes.data() + start, '\n', length), expected)
                << start << " " << length;
            expected = 0;
            for (size_t k = 0; k < length; ++k) {
                bytes[start + k] = k % 3 == 1 ? 0x85 : 'a';
                expected += k % 3 == 1;
            }
            EXPECT_EQ(CountByte(bytes.data() + start, static_cast<char>(0x85), length), expected)
                << start << " " << length;
        }
    }
}

TEST(ByteRoutinesTest, CopyBytesCopiesExactlyTheRange) {
    for (const size_t start : {0, 5, 15}) {
        for (const size_t length : Lengths()) {
            const std::vector<unsigned char> from = Filler(length + 15);
            std::vector<unsigned char> to(start + length + 16, 0xee);
            CopyBytes(to.data() + start, from.data() + 15 - start % 16, length);
            for (size_t k = 0; k < to.size(); ++k) {
                const bool inside = k >= start && k < start + length;
                ASSERT_EQ(to[k], inside ? from[15 - start % 16 + k - start] : 0xee)
                    << start << " " << length << " " << k;
            }
        }
    }
}

}  // namespace
}  // namespace dedup
