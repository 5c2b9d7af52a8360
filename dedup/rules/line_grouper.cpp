#include "dedup/rules/line_grouper.h"

#include <algorithm>
#include <cstring>

#include "dedup/collation/byte_order.h"
#include "dedup/collation/line_order.h"

namespace dedup {

LineGrouper::LineGrouper(LineCollator& collator, bool ignoreCase, bool stableViews, Sink sink)
    : collator_(collator),
      ranks_(collator.Ranks()),
      ignoreCase_(ignoreCase),
      stableViews_(stableViews),
      sink_(std::move(sink)) {}

namespace {

// How many bytes a and b share at their start.
size_t SharedStart(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y) return i + static_cast<size_t>(__builtin_ctzll(x ^ y) / 8);
    }
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

}  // namespace

bool LineGrouper::SameUnderCollation(std::string_view a, bool asciiA, std::string_view b,
                                     bool asciiB) {
    // Where both read character by character (ranks), a shared start adds the same to
    // both sequences: only what follows it can tell them apart.
    size_t from = SharedStart(a, b);
    if (asciiA && asciiB && collator_.HasAsciiFastPath())
        return CompareAsciiRanks(collator_.AsciiRanks(), a.substr(from), b.substr(from)) == 0;
    if (ranks_ != nullptr && a.size() <= kMaxCollatedBytes && b.size() <= kMaxCollatedBytes &&
        ranks_->Covers(a) && ranks_->Covers(b)) {
        // Back to where a character starts: covered lines are valid UTF-8, so the end of
        // the shorter line is such a place already.
        while (from > 0 && from < a.size() && (static_cast<unsigned char>(a[from]) & 0xC0) == 0x80)
            --from;
        return ranks_->Compare(a.substr(from), b.substr(from)) == 0;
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
