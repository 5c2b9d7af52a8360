#pragma once
// Groups that the collation alone cannot tell apart come one after another in line order;
// this takes groups in that order and, with ignoreCase, makes each such run one group (the
// lines of all, the occurrence of the earliest (or latest)), or else puts the run in the order of
// its first occurrences' bytes (when spacing is folded, comparison texts and first
// occurrences may differ in that order). With ignoreCase, lines the collation cannot tell
// from the empty line are the empty line's group: its text is then empty.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dedup/collation/line_collator.h"
#include "dedup/rules/collation_compare.h"
#include "dedup/rules/line_group.h"

namespace dedup {

class LineGrouper {
public:
    using Sink = std::function<void(const LineGroup&)>;

    // With stableViews, the views of every group added stay valid until Finish (lines in
    // memory); without, they are copied (lines read from runs). With lastOccurrence the
    // groups made one keep the latest occurrence, else the earliest.
    LineGrouper(LineCollator& collator, bool ignoreCase, bool lastOccurrence, bool stableViews,
                Sink sink);

    // Takes the next group in line order; neighbour, where known, says whether the
    // collation can tell it from the group before it (which spares the comparison).
    void Add(const LineGroup& group, Neighbour neighbour = Neighbour::Unknown);
    // Hands on what is held. Call once, after the last group.
    void Finish();

private:
    bool SortsAsEmpty(std::string_view text);
    // view itself with stable views, else a copy that lives until the run is handed on.
    std::string_view Kept(std::string_view view);
    void Flush();

    LineCollator& collator_;
    CollationCompare compare_;
    const bool ignoreCase_;
    const bool lastOccurrence_;
    const bool stableViews_;
    const Sink sink_;
    std::vector<LineGroup> run_;      // groups the collation cannot tell apart, as they came
    std::deque<std::string> copies_;  // what run_ views when views are not stable
    bool firstRun_ = true;            // lines equal to the empty line sort first: only they may be
};

}  // namespace dedup
