#pragma once
// The lists held against the input (PassOptions::exceptLists and alsoInLists), read and
// sorted by their comparison texts before the input is, into the filter the pass's groups
// go through. A list is held in memory while all the lists together fit half the budget,
// else sorted in runs on disk as a large input is and read back beside the groups.

#include <cstdint>
#include <memory>
#include <string>

#include "dedup/collation/line_collator.h"
#include "dedup/pass_options.h"
#include "dedup/progress.h"
#include "dedup/rules/comparison_text.h"
#include "dedup/rules/list_filter.h"

namespace dedup {

struct HeldLists {
    std::unique_ptr<ListFilter> filter;  // null when the options name no list
    uint64_t memoryHeld = 0;             // what the lists keep in memory while the pass runs
};

// Reads every list the options name, in the input's collation, each line by reading (null:
// the line as it stands); runs go to runsFolder. Throws as the pass does for
// its input (EFOpenError "Cannot open file <list>: <reason>", ...), and EAbort when
// progress asks to stop.
HeldLists ReadHeldLists(const PassOptions& options, LineCollator& collator,
                        const ComparisonText* reading, uint64_t budget,
                        const std::string& runsFolder, Progress& progress);

}  // namespace dedup
