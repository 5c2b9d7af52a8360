#include "dedup/rules/collation_compare.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "dedup/collation/byte_order.h"
#include "dedup/collation/line_order.h"

namespace dedup {

namespace {

// How many bytes a and b share at their start.
size_t SharedStart(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y) return i + static_cast<size_t>(__builtin_ctzll(x ^ y) / 8);
    }
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

}  // namespace

CollationCompare::CollationCompare(LineCollator& collator) : collator_(collator) {}

const CollationRanks* CollationCompare::Ranks() {
    if (!ranksFetched_) {
        ranks_ = collator_.Ranks();
        ranksFetched_ = true;
    }
    return ranks_;
}

int CollationCompare::operator()(std::string_view a, bool asciiA, std::string_view b, bool asciiB) {
    // Where both read character by character (ranks), a shared start adds the same to
    // both sequences: only what follows it can tell them apart.
    size_t from = SharedStart(a, b);
    if (asciiA && asciiB && collator_.HasAsciiFastPath())
        return CompareAsciiRanks(collator_.AsciiRanks(), a.substr(from), b.substr(from));
    const CollationRanks* const ranks = Ranks();
    if (ranks != nullptr && a.size() <= kMaxCollatedBytes && b.size() <= kMaxCollatedBytes &&
        ranks->Covers(a) && ranks->Covers(b)) {
        // Back to where a character starts: covered lines are valid UTF-8, so the end of
        // the shorter line is such a place already.
        while (from > 0 && from < a.size() && (static_cast<unsigned char>(a[from]) & 0xC0) == 0x80)
            --from;
        return ranks->Compare(a.substr(from), b.substr(from));
    }
    return collator_.Compare(a, b);
}

}  // namespace dedup
