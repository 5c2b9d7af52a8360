#pragma once
// The line order (LineCollator::CompareLines) for merging sorted runs, where each
// comparison is made afresh: pure-ASCII lines by their collation ranks when the locale
// allows it (a few integer comparisons), all others through the collator.

#include <array>
#include <cstdint>
#include <string_view>

#include "dedup/collation/line_collator.h"

namespace dedup {

// Packs up to 8 non-zero ranks (LineCollator::AsciiRanks) of line[from...] big-endian into
// prefix and returns where it stopped. A prefix whose last byte is 0 holds the end of its
// line (ranks are never 0); lines whose prefixes differ are ordered by them.
inline size_t PackAsciiRanks(const std::array<uint8_t, 128>& ranks, std::string_view line,
                             size_t from, uint64_t& prefix) {
    prefix = 0;
    int packed = 0;
    size_t i = from;
    for (; i < line.size() && packed < 8; ++i) {
        if (const uint8_t r = ranks[static_cast<unsigned char>(line[i])]) {
            prefix = prefix << 8 | r;
            ++packed;
        }
    }
    if (packed > 0) prefix <<= 8 * (8 - packed);  // a shift by 64 would be undefined
    return i;
}

// <0, 0 or >0 as the sequence of non-zero ranks (LineCollator::AsciiRanks) of pure-ASCII
// line a sorts before, with or after b's: the collation's order of the two lines, when the
// locale allows ranks.
inline int CompareAsciiRanks(const std::array<uint8_t, 128>& ranks, std::string_view a,
                             std::string_view b) {
    size_t i = 0, j = 0;
    for (;;) {
        while (i < a.size() && ranks[static_cast<unsigned char>(a[i])] == 0) ++i;
        while (j < b.size() && ranks[static_cast<unsigned char>(b[j])] == 0) ++j;
        if (i == a.size() || j == b.size()) break;
        const int ra = ranks[static_cast<unsigned char>(a[i++])];
        const int rb = ranks[static_cast<unsigned char>(b[j++])];
        if (ra != rb) return ra - rb;
    }
    if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
    return 0;
}

class LineOrder {
public:
    // With bytesOnly, the order of raw bytes alone (CompareBytes): for runs that are only
    // merged, never shown in that order.
    explicit LineOrder(LineCollator& collator, bool bytesOnly = false);

    // <0, 0 or >0 as a sorts before, with or after b; zero only for identical lines.
    // asciiA and asciiB tell whether the line has no byte of 0x80 or above.
    int Compare(std::string_view a, bool asciiA, std::string_view b, bool asciiB);

    // For a pure-ASCII line when the locale allows ranks, its first 8 non-zero ranks
    // packed big-endian (in the order of bytes: its first 8 bytes), else 0. When two such
    // lines have different prefixes, those give the order of Compare; equal prefixes say
    // nothing.
    uint64_t AsciiPrefix(std::string_view line, bool ascii) const;

private:
    LineCollator& collator_;
    const bool bytesOnly_;
    const bool fastPath_;
};

}  // namespace dedup
