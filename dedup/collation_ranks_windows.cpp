#include "collation_ranks.h"

// The system tells no collation elements of characters, so there is no table to build:
// LineCollator::Ranks is always null on Windows and the sorter orders every line that is
// not plain ASCII by sort keys.

namespace dedup {

std::unique_ptr<const CollationRanks> CollationRanks::Build(const UCollator*, const ByteTable*) {
    return nullptr;
}

}  // namespace dedup
