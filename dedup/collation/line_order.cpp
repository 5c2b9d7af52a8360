#include "dedup/collation/line_order.h"

#include "dedup/collation/byte_order.h"

namespace dedup {

LineOrder::LineOrder(LineCollator& collator, bool bytesOnly)
    : collator_(collator), bytesOnly_(bytesOnly), fastPath_(collator.HasAsciiFastPath()) {}

int LineOrder::Compare(std::string_view a, bool asciiA, std::string_view b, bool asciiB) {
    if (bytesOnly_) return CompareBytes(a, b);
    if (!fastPath_ || !asciiA || !asciiB) return collator_.CompareLines(a, b);
    // The sequences of non-zero ranks, compared as the sorter compares them.
    const auto& ranks = collator_.AsciiRanks();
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
    return CompareBytes(a, b);
}

uint64_t LineOrder::AsciiPrefix(std::string_view line, bool ascii) const {
    if (bytesOnly_) return BytePrefix(line);
    if (!fastPath_ || !ascii) return 0;
    uint64_t prefix;
    PackAsciiRanks(collator_.AsciiRanks(), line, 0, prefix);
    return prefix;
}

}  // namespace dedup
