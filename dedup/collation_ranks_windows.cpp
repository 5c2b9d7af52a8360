#include "collation_ranks.h"

// The system tells no collation ranks of characters, so LineCollator::Ranks is always
// null on Windows and the sorter orders every line that is not plain ASCII by sort keys;
// the operations below are never reached.

namespace dedup {

std::unique_ptr<const CollationRanks> CollationRanks::Build(const UCollator*, const ByteTable*) {
    return nullptr;
}

bool CollationRanks::Covers(std::string_view) const {
    return false;
}

uint32_t CollationRanks::PackPrimaries(std::string_view line, uint32_t, uint64_t& prefix) const {
    prefix = 0;
    return static_cast<uint32_t>(line.size());
}

int CollationRanks::Compare(std::string_view, std::string_view) const {
    return 0;
}

int CollationRanks::CompareSecondaries(std::string_view, std::string_view) const {
    return 0;
}

}  // namespace dedup
