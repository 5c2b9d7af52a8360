#pragma once
// The rank table of the POSIX build: collation elements read from ICU for one collator at
// secondary strength, proven against ICU's sort keys (CollationRanks::Make).

#include <unicode/ucol.h>

#include <memory>

#include "dedup/collation/collation_ranks.h"

namespace dedup {

// The table for lines in UTF-8, or in the 8-bit set of bytes when it is given; null when
// the collator's settings or tailoring leave no character ranks (see CollationRanks).
// Throws std::bad_alloc.
std::unique_ptr<const CollationRanks> ReadCollationRanks(const UCollator* collator,
                                                         const CollationRanks::ByteTable* bytes);

}  // namespace dedup
