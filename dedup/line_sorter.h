#pragma once
// Puts the distinct lines of a text into line order (LineCollator::CompareLines):
// pure-ASCII lines by their collation ranks when the locale allows it, all others by
// ICU sort keys, the two groups sorted on two threads and merged.

#include <cstdint>
#include <string_view>
#include <vector>

#include "distinct_lines.h"
#include "line_collator.h"

namespace dedup {

// Returns the indices of lines in line order. Throws EOutOfResources "Unable to insert a
// line" when memory runs out.
std::vector<uint32_t> SortDistinctLines(std::string_view text,
                                        const std::vector<DistinctLine>& lines,
                                        LineCollator& collator);

}  // namespace dedup
