#pragma once
// The collation's order of two comparison texts alone (LineCollator::Compare), made cheap
// where it can be: pure-ASCII texts by their ranks, texts the rank table covers by ranks,
// and only what follows the bytes both share at their start compared. Zero means the
// collation cannot tell the two apart: they are the same line under ignoreCase.

#include <string_view>

#include "dedup/collation/line_collator.h"

namespace dedup {

class CollationCompare {
public:
    explicit CollationCompare(LineCollator& collator);

    // <0, 0 or >0 as a sorts before, with or after b by the collation alone. asciiA and
    // asciiB tell whether the text has no byte of 0x80 or above.
    int operator()(std::string_view a, bool asciiA, std::string_view b, bool asciiB);

private:
    // The rank table, fetched when first needed: it may still be building.
    const CollationRanks* Ranks();

    LineCollator& collator_;
    const CollationRanks* ranks_ = nullptr;
    bool ranksFetched_ = false;
};

}  // namespace dedup
