#include "dedup/line_grouper.h"

#include <algorithm>

#include "dedup/collation/byte_order.h"

namespace dedup {

LineGrouper::LineGrouper(LineCollator& collator, bool ignoreCase, Sink sink)
    : collator_(collator), ignoreCase_(ignoreCase), sink_(std::move(sink)) {}

bool LineGrouper::SameUnderCollation(const Held& held, const LineGroup& group) {
    if (held.ascii && group.ascii && collator_.HasAsciiFastPath()) {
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
        size_t a = 0, b = 0;
        for (;;) {
            const uint8_t x = next(held.text, a), y = next(group.text, b);
            if (x != y) return false;
            if (x == 0) return true;
        }
    }
    return collator_.Compare(held.text, group.text) == 0;
}

void LineGrouper::Add(const LineGroup& group) {
    if (!run_.empty() && !SameUnderCollation(run_.front(), group)) Flush();
    if (ignoreCase_ && !run_.empty()) {
        Held& one = run_.front();
        one.count += group.count;
        if (group.position < one.position) {
            one.first.assign(group.first);
            one.position = group.position;
        }
        return;
    }
    run_.push_back({std::string(group.text), std::string(group.first), group.count,
                    group.position, group.ascii});
}

void LineGrouper::Flush() {
    if (firstRun_ && ignoreCase_ && !run_.empty() && collator_.Compare(run_[0].text, {}) == 0)
        run_[0].text.clear();
    firstRun_ = false;
    if (run_.size() > 1) {
        std::stable_sort(run_.begin(), run_.end(), [](const Held& a, const Held& b) {
            return CompareBytes(a.first, b.first) < 0;
        });
    }
    for (const Held& held : run_)
        sink_({held.text, held.first, held.count, held.position, held.ascii});
    run_.clear();
}

void LineGrouper::Finish() { Flush(); }

}  // namespace dedup
