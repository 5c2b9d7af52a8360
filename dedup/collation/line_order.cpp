/*
 * Orders two lines by raw bytes, by ASCII ranks or through the collator, as the mode, the
 * fast-path flag read once at construction and the lines' ASCII flags allow.
 */
#include "dedup/collation/line_order.h"

#include "dedup/collation/byte_order.h"

namespace dedup {

LineOrder::LineOrder(LineCollator& collator, bool bytesOnly)
    : collator_(collator), bytesOnly_(bytesOnly), fastPath_(collator.HasAsciiFastPath()) {}

int LineOrder::Compare(std::string_view a, bool asciiA, std::string_view b, bool asciiB) {
    if (bytesOnly_) return CompareBytes(a, b);
    if (!fastPath_ || !asciiA || !asciiB) return collator_.CompareLines(a, b);
    // The sequences of non-zero ranks, compared as the sorter compares them.
    const int order = CompareAsciiRanks(collator_.AsciiRanks(), a, b);
    // Lines that differ only in characters of rank 0 tie above; the bytes then decide.
    return order != 0 ? order : CompareBytes(a, b);
}

uint64_t LineOrder::AsciiPrefix(std::string_view line, bool ascii) const {
    if (bytesOnly_) return BytePrefix(line);
    if (!fastPath_ || !ascii) return 0;
    uint64_t prefix;
    PackAsciiRanks(collator_.AsciiRanks(), line, 0, prefix);
    return prefix;
}

}  // namespace dedup
