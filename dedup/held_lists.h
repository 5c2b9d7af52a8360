#pragma once
// The lists held against the input (PassOptions::exceptLists and alsoInLists), read and
// sorted by their comparison texts, into the filter the pass's groups go through. A list is
// held in memory while all the lists together fit half the budget, else sorted in runs on
// disk as a large input is and read back beside the groups.
//
// The lists are read before the input is; those held in memory are then counted and sorted
// on a thread of their own while the pass reads, counts and sorts its input, and the
// filter's first look at such a list waits for its sort.

#include <cstdint>
#include <memory>
#include <string>

#include "dedup/collation/line_collator.h"
#include "dedup/pass_options.h"
#include "dedup/progress.h"
#include "dedup/rules/comparison_text.h"
#include "dedup/rules/list_filter.h"

namespace dedup {

class ListSorting;

class HeldLists {
public:
    // Reads every list the options name, in the input's collation, each line by reading
    // (null: the line as it stands); runs go to runsFolder. Throws as the pass does for its
    // input (EFOpenError "Cannot open file <list>: <reason>", ...), and EAbort when progress
    // asks to stop. What the sort of a list in memory throws (EAbort, EOutOfResources) is
    // thrown where the filter first looks at the list, or by Release.
    HeldLists(const PassOptions& options, LineCollator& collator, const ComparisonText* reading,
              uint64_t budget, const std::string& runsFolder, Progress& progress);
    ~HeldLists();
    HeldLists(const HeldLists&) = delete;
    HeldLists& operator=(const HeldLists&) = delete;

    // Null when the options name no list.
    ListFilter* Filter() const { return filter_.get(); }
    // What the lists keep in memory while the pass runs.
    uint64_t MemoryHeld() const { return memoryHeld_; }

    // Lets every list go, once its sort is over (a list read in place from its file's
    // mapping keeps that file from being replaced). Throws what a sort threw.
    void Release();

private:
    // Declared first, gone last: the sorts' thread writes into the filter's lists.
    std::unique_ptr<ListFilter> filter_;
    std::unique_ptr<ListSorting> sorting_;
    uint64_t memoryHeld_ = 0;
};

}  // namespace dedup
