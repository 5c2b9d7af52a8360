#include "dedup/line_grouper.h"

#include <algorithm>

#include "dedup/collation/byte_order.h"

namespace dedup {

LineGrouper::LineGrouper(LineCollator& collator, bool ignoreCase, bool stableViews, Sink sink)
    : collator_(collator),
      ranks_(collator.Ranks()),
      ignoreCase_(ignoreCase),
      stableViews_(stableViews),
      sink_(std::move(sink)) {}

bool LineGrouper::SameUnderCollation(std::string_view a, bool asciiA, std::string_view b,
                                     bool asciiB) {
    if (asciiA && asciiB && collator_.HasAsciiFastPath()) {
        // Equal sequences of non-zero ranks are exactly the lines the collation calls equal.
        const auto& ranks = collator_.AsciiRanks();
        auto next = [&ranks](std::string_view line, size_t& at) -> uint8_t {
            for (; at < line.size(); ++at) {
                if (const uint8_t r = ranks[static_cast<unsigned char>(line[at])]) {
                    ++at;
                    return r;
                }
            }
            return 0;
        };
        size_t i = 0, j = 0;
        for (;;) {
            const uint8_t x = next(a, i), y = next(b, j);
            if (x != y) return false;
            if (x == 0) return true;
        }
    }
    if (ranks_ != nullptr && a.size() <= kMaxCollatedBytes && b.size() <= kMaxCollatedBytes &&
        ranks_->Covers(a) && ranks_->Covers(b)) {
        return ranks_->Compare(a, b) == 0;
    }
    return collator_.Compare(a, b) == 0;
}

std::string_view LineGrouper::Kept(std::string_view view) {
    if (stableViews_) return view;
    return copies_.emplace_back(view);
}

void LineGrouper::Add(const LineGroup& group) {
    if (!run_.empty() &&
        !SameUnderCollation(run_.front().text, run_.front().ascii, group.text, group.ascii)) {
        Flush();
    }
    if (ignoreCase_ && !run_.empty()) {
        LineGroup& one = run_.front();
        one.count += group.count;
        if (group.position < one.position) {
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
    if (firstRun_ && ignoreCase_ && !run_.empty() && SortsAsEmpty(run_[0].text))
        run_[0].text = {};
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

void LineGrouper::Finish() { Flush(); }

}  // namespace dedup
