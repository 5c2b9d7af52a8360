#include "dedup/rules/ruled_lines.h"

#include <algorithm>

#include "dedup/collation/byte_order.h"
#include "dedup/exceptions.h"
#include "dedup/line_sorter.h"
#include "dedup/line_splitter.h"

namespace dedup {

RuledLines::RuledLines(std::string_view text, const ComparisonText* reading, const WorkTick& tick,
                       const Tuning& tuning, size_t lineEstimate)
    : text_(text), reading_(reading), folding_(reading != nullptr) {
    if (folding_) {
        CatchingOutOfMemory([&] {
            foldedStart_.reserve(lineEstimate);
            start_.reserve(lineEstimate);
            length_.reserve(lineEstimate);
            Fold(*reading);
        });
        lineEstimate = foldedStart_.size() + 1;
    }
    groups_ = CountDistinctLines(Counted(), tick, tuning.parallelCountBytes, lineEstimate);
}

void RuledLines::Sort(Order order, LineCollator& collator, const WorkTick& tick,
                      const Tuning& tuning) {
    if (order == Order::Lines) {
        groups_ = SortDistinctLines(Counted(), std::move(groups_), collator, tick,
                                    tuning.parallelSortLines);
    } else {
        CatchingOutOfMemory([&] { SortByPositionOrBytes(order); });
        if (tick) tick(Counted().size());
    }
    if (folding_) CatchingOutOfMemory([&] { FindFirsts(); });
}

void RuledLines::SortByPositionOrBytes(Order order) {
    if (order == Order::Positions) {
        // Each record's offset is the occurrence that stands for it; the comparison texts
        // keep the lines' order, backwards when the last occurrence stands.
        if (reading_ != nullptr && reading_->LastOccurrence()) {
            std::sort(
                groups_.begin(), groups_.end(),
                [](const DistinctLine& a, const DistinctLine& b) { return a.offset > b.offset; });
        } else {
            std::sort(
                groups_.begin(), groups_.end(),
                [](const DistinctLine& a, const DistinctLine& b) { return a.offset < b.offset; });
        }
        return;
    }
    // By 8 bytes at a time, held beside each record: sorted by the first 8, then each run
    // that shares them by the next 8, and so on (lines hold no NUL, so two lines whose
    // prefixes agree up to the end of one of them are the same line, which a count never
    // gives twice). Integer comparisons alone, and each line's bytes read once a level.
    const std::string_view text = Counted();
    // In memory taken as the sort's arrays are: the count's freed tables serve again.
    LargeVector<std::pair<uint64_t, DistinctLine>> keyed(groups_.size());
    for (size_t k = 0; k < groups_.size(); ++k)
        keyed[k] = {BytePrefix(groups_[k].In(text)), groups_[k]};
    struct Range {
        size_t begin, end, depth;
    };
    std::vector<Range> ranges{{0, keyed.size(), 0}};
    while (!ranges.empty()) {
        const Range range = ranges.back();
        ranges.pop_back();
        const auto first = keyed.begin() + static_cast<ptrdiff_t>(range.begin);
        std::sort(first, keyed.begin() + static_cast<ptrdiff_t>(range.end),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t at = range.begin; at < range.end;) {
            size_t to = at + 1;
            while (to < range.end && keyed[to].first == keyed[at].first) ++to;
            if (to - at > 1) {
                const size_t skip = 8 * (range.depth + 1);
                for (size_t k = at; k < to; ++k) {
                    const std::string_view line = keyed[k].second.In(text);
                    keyed[k].first = BytePrefix(line.substr(std::min(skip, line.size())));
                }
                ranges.push_back({at, to, range.depth + 1});
            }
            at = to;
        }
    }
    for (size_t k = 0; k < groups_.size(); ++k) groups_[k] = keyed[k].second;
}

void RuledLines::FindFirsts() {
    // The groups by where they stand in folded_, walked beside its lines.
    LargeVector<std::pair<uint64_t, size_t>> byOffset(groups_.size());
    for (size_t k = 0; k < groups_.size(); ++k) byOffset[k] = {uint64_t{groups_[k].offset}, k};
    std::sort(byOffset.begin(), byOffset.end());
    firsts_.resize(groups_.size());
    size_t line = 0;
    for (const auto& [offset, k] : byOffset) {
        while (foldedStart_[line] != offset) ++line;
        firsts_[k] = {start_[line], length_[line]};
    }
}

void RuledLines::Fold(const ComparisonText& reading) {
    SplitLines(text_, [&](std::string_view line) {
        start_.push_back(static_cast<uint64_t>(line.data() - text_.data()));
        length_.push_back(line.size());
    });
    if (reading.LastOccurrence()) {
        std::reverse(start_.begin(), start_.end());
        std::reverse(length_.begin(), length_.end());
    }
    folded_.reserve(text_.size() + 1);
    std::string scratch;
    size_t kept = 0;  // lines with a key, moved to the front of start_ and length_
    for (size_t k = 0; k < start_.size(); ++k) {
        const std::string_view line = text_.substr(start_[k], length_[k]);
        const std::optional<std::string_view> text = reading.Of(line, scratch);
        if (!text) {
            keyless_.emplace_back(start_[k], length_[k]);
            continue;
        }
        foldedStart_.push_back(folded_.size());
        start_[kept] = start_[k];
        length_[kept] = length_[k];
        ++kept;
        folded_.append(*text);
        folded_.push_back('\n');
    }
    start_.resize(kept);
    length_.resize(kept);
    if (reading.LastOccurrence()) std::reverse(keyless_.begin(), keyless_.end());
}

LineGroup RuledLines::operator[](size_t k) const {
    const DistinctLine& group = groups_[k];
    if (!folding_) {
        const std::string_view line = group.In(text_);
        return {line, line, group.count, group.offset, group.ascii != 0};
    }
    const auto [start, length] = firsts_[k];
    return {group.In(folded_), text_.substr(start, length), group.count, start, group.ascii != 0};
}

}  // namespace dedup
