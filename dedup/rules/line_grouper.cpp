#include "dedup/rules/line_grouper.h"

#include <algorithm>

#include "dedup/collation/byte_order.h"

namespace dedup {

LineGrouper::LineGrouper(LineCollator& collator, bool ignoreCase, bool lastOccurrence,
                         bool stableViews, Sink sink)
    : collator_(collator),
      compare_(collator),
      ignoreCase_(ignoreCase),
      lastOccurrence_(lastOccurrence),
      stableViews_(stableViews),
      sink_(std::move(sink)) {}

std::string_view LineGrouper::Kept(std::string_view view) {
    if (stableViews_) return view;
    return copies_.emplace_back(view);
}

void LineGrouper::Add(const LineGroup& group, Neighbour neighbour) {
    // Most groups are a class of their own: a run of one goes on at once, and the group
    // takes its place.
    if (neighbour == Neighbour::OtherClass && stableViews_ && !firstRun_ && run_.size() == 1) {
        sink_(run_.front());
        run_.front() = group;
        return;
    }
    // The group before is in the run, and a class of the collation stands together.
    if (!run_.empty() &&
        (neighbour == Neighbour::Unknown
             ? compare_(run_.front().text, run_.front().ascii, group.text, group.ascii) != 0
             : neighbour == Neighbour::OtherClass)) {
        Flush();
    }
    if (ignoreCase_ && !run_.empty()) {
        LineGroup& one = run_.front();
        one.count += group.count;
        if (lastOccurrence_ ? group.position > one.position : group.position < one.position) {
            one.first = Kept(group.first);
            one.position = group.position;
        }
        return;
    }
    LineGroup held = group;
    held.text = Kept(group.text);
    held.first = group.first.data() == group.text.data() ? held.text : Kept(group.first);
    run_.push_back(held);
}

// By sort keys, as the equality of lines is defined: a platform's comparison of a string
// with the empty one may disagree with its keys (wine's on a soft hyphen).
bool LineGrouper::SortsAsEmpty(std::string_view text) {
    std::string key, empty;
    collator_.AppendSortKey(text, key);
    collator_.AppendSortKey({}, empty);
    return key == empty;
}

void LineGrouper::Flush() {
    if (firstRun_ && ignoreCase_ && !run_.empty() && SortsAsEmpty(run_[0].text)) run_[0].text = {};
    firstRun_ = false;
    if (run_.size() > 1) {
        std::stable_sort(run_.begin(), run_.end(), [](const LineGroup& a, const LineGroup& b) {
            return CompareBytes(a.first, b.first) < 0;
        });
    }
    for (const LineGroup& group : run_) sink_(group);
    run_.clear();
    copies_.clear();
}

void LineGrouper::Finish() {
    Flush();
}

}  // namespace dedup
