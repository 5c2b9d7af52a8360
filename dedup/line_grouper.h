#pragma once
// Groups that the collation alone cannot tell apart come one after another in line order;
// this takes groups in that order and, with ignoreCase, makes each such run one group (the
// lines of all, the first occurrence of the earliest), or else puts the run in the order of
// its first occurrences' bytes (when spacing is folded, comparison texts and first
// occurrences may differ in that order). With ignoreCase, lines the collation cannot tell
// from the empty line are the empty line's group: its text is then empty.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dedup/collation/line_collator.h"
#include "dedup/line_group.h"

namespace dedup {

class LineGrouper {
public:
    using Sink = std::function<void(const LineGroup&)>;

    LineGrouper(LineCollator& collator, bool ignoreCase, Sink sink);

    // Takes the next group in line order; the views need not outlive the call.
    void Add(const LineGroup& group);
    // Hands on what is held. Call once, after the last group.
    void Finish();

private:
    struct Held {
        std::string text, first;
        uint64_t count, position;
        bool ascii;
    };
    bool SameUnderCollation(const Held& held, const LineGroup& group);
    void Flush();

    LineCollator& collator_;
    const bool ignoreCase_;
    const Sink sink_;
    std::vector<Held> run_;  // groups the collation cannot tell apart, in the order they came
    bool firstRun_ = true;   // lines equal to the empty line sort first: only they may be
};

}  // namespace dedup
