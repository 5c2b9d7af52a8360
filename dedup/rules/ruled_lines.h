#pragma once
// The groups of same lines of a text under rules that look past the line itself: spacing
// folded (the comparison text is SpacingFolder's) and the groups' positions kept. Ordered in
// line order by their comparison texts (LineCollator::CompareLines), or by where each
// first occurs (no collation needed).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dedup/collation/line_collator.h"
#include "dedup/distinct_lines.h"
#include "dedup/rules/line_group.h"
#include "dedup/rules/spacing_folder.h"
#include "dedup/tuning.h"
#include "dedup/work_tick.h"

namespace dedup {

// What folding spacing holds beyond the folded copy of the text, per line at most: where
// each line starts and ends (24 bytes), and for each group where its first occurrence
// stands (16) and the walk that finds it (16).
inline constexpr double kFoldingBytesPerLine = 56;

// What counting and sorting size bytes of lines holds: the text, and for each line its
// counting and sorting records; with spacing folded the folded copy and its tables too.
inline double RuledLinesBytes(uint64_t size, uint64_t lines, const Tuning& tuning, bool folding) {
    double held = size + static_cast<double>(lines) * tuning.bytesPerLine;
    if (folding) held += size + static_cast<double>(lines) * kFoldingBytesPerLine;
    return held;
}

class RuledLines {
public:
    // Counts the lines of text; folder is null when spacing counts. tick ticks as
    // CountDistinctLines does. Throws as it does.
    RuledLines(std::string_view text, const SpacingFolder* folder, const WorkTick& tick,
               const Tuning& tuning, size_t lineEstimate);

    enum class Order { Lines, Positions, Bytes };
    // Puts the groups in line order (of their comparison texts), by position, or by the
    // bytes of their comparison texts (an order for merging alone), ticking with bytes of
    // text as SortDistinctLines does. Throws as it does.
    void Sort(Order order, LineCollator& collator, const WorkTick& tick, const Tuning& tuning);

    size_t size() const { return groups_.size(); }
    // The k-th group; positions are offsets in text. Views live as long as this and text.
    LineGroup operator[](size_t k) const;
    // Asks the cache for the k-th group's text ahead of its use (lines lie scattered).
    void Prefetch(size_t k) const {
        if (k < groups_.size()) __builtin_prefetch(Counted().data() + groups_[k].offset);
    }

private:
    // Folds every line into folded_, one per line of text, each ended by LF.
    void Fold(const SpacingFolder& folder);
    void SortByPositionOrBytes(Order order);
    // Finds the line of each group's first occurrence, once the groups are in order.
    void FindFirsts();
    // The text the groups lie in.
    std::string_view Counted() const { return folding_ ? std::string_view(folded_) : text_; }

    std::string_view text_;
    bool folding_;
    std::string folded_;                 // the comparison texts, when spacing is folded
    std::vector<uint64_t> foldedStart_;  // where each line starts in folded_
    std::vector<uint64_t> start_;        // ... and in text
    std::vector<uint64_t> length_;       // its length in text
    DistinctLines groups_;               // in folded_ when spacing is folded, else in text
    std::vector<std::pair<uint64_t, uint64_t>> firsts_;  // of each group: its start, length
};

}  // namespace dedup
