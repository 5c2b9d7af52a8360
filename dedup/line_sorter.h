#pragma once
// Puts the distinct lines of a text into line order (LineCollator::CompareLines):
// pure-ASCII lines by their ASCII collation ranks, lines of other characters with ranks
// (CollationRanks) by those, all others by the collation's sort keys; each group sorted
// in shares spread over the cores, then the groups merged.

#include <cstdint>
#include <string_view>
#include <vector>

#include "dedup/collation/line_collator.h"
#include "dedup/distinct_lines.h"
#include "dedup/tuning.h"
#include "dedup/work_tick.h"

namespace dedup {

// Returns lines in line order; lines is used up. Calls tick (when given) from its worker
// threads every few milliseconds of work with bytes of text, in proportion to the work
// done, adding up to text.size() by the time it returns. Throws EOutOfResources "Unable
// to insert a line" when memory runs out, and what tick throws (EAbort), having freed
// what it held; the large blocks it freed are kept for what comes next (FreeLarge). Fewer
// than parallelLines lines are sorted on this thread alone.
DistinctLines SortDistinctLines(std::string_view text, DistinctLines&& lines,
                                LineCollator& collator, const WorkTick& tick = {},
                                uint64_t parallelLines = Tuning{}.parallelSortLines);

}  // namespace dedup
