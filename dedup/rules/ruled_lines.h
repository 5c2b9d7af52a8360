#pragma once
// The groups of same lines of a text under rules that look past the line itself: a
// comparison text of their own (ComparisonText: a key field, spacing folded), the last
// occurrence standing for a group, and the groups' positions kept. Ordered in line order by
// their comparison texts (LineCollator::CompareLines), or by where each first (last)
// occurs (no collation needed). Lines without a key are held apart, each its own group.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dedup/collation/line_collator.h"
#include "dedup/distinct_lines.h"
#include "dedup/gathered_lines.h"
#include "dedup/memory/large_allocation.h"
#include "dedup/rules/comparison_text.h"
#include "dedup/rules/line_group.h"
#include "dedup/tuning.h"
#include "dedup/work_tick.h"

namespace dedup {

// What a comparison text of its own holds beyond the copy of the texts, per line at most: where
// each line starts and ends (24 bytes), and for each group where its first occurrence
// stands (16) and the walk that finds it (16).
inline constexpr double kFoldingBytesPerLine = 56;

// What counting and sorting size bytes of lines holds: the text, and for each line its
// counting and sorting records; with comparison texts of their own, their copy and tables.
inline double RuledLinesBytes(uint64_t size, uint64_t lines, const Tuning& tuning, bool folding) {
    double held = size + static_cast<double>(lines) * tuning.bytesPerLine;
    if (folding) held += size + static_cast<double>(lines) * kFoldingBytesPerLine;
    return held;
}

class RuledLines {
public:
    // Counts the lines of text; reading is null when lines are compared as they stand and
    // the first occurrence stands for its group. tick ticks as CountDistinctLines does.
    // Throws as it does.
    RuledLines(std::string_view text, const ComparisonText* reading, const WorkTick& tick,
               const Tuning& tuning, size_t lineEstimate);

    enum class Order { Lines, Positions, Bytes };
    // Puts the groups in line order (of their comparison texts), by the position of the
    // occurrence that stands for each, or by the bytes of their comparison texts (an order
    // for merging alone), ticking with bytes of text as SortDistinctLines does. Throws as
    // it does.
    void Sort(Order order, LineCollator& collator, const WorkTick& tick, const Tuning& tuning);

    // Once sorted in line order, tells each group from the one before it by the collation,
    // on the machine's cores (NeighbourOf), so that whoever walks the groups need not
    // compare them one after another on one thread. Where memory runs out, marks nothing.
    void MarkTies(LineCollator& collator, const Tuning& tuning);

    // Once sorted in line order, when lines have comparison texts of their own: copies the
    // occurrences that stand for the groups one after another in the groups' order, on
    // the machine's cores, so that whoever writes them reads them in order instead of from
    // all over the text. Only where the copy takes no more memory than the tables that the
    // groups no longer need give back: else, or where memory runs out, they are left where
    // they stand.
    void GatherOccurrences(const Tuning& tuning);

    size_t size() const { return groups_.size(); }
    // How many lines the k-th group holds.
    uint64_t Count(size_t k) const { return groups_[k].count; }
    // The comparison text of the k-th group, sorted or not.
    std::string_view Text(size_t k) const { return groups_[k].In(Counted()); }
    // The k-th group; positions are offsets in text. Views live as long as this and text.
    LineGroup operator[](size_t k) const;

    // The k-th group beside the one before it, as MarkTies marked it (Unknown unmarked).
    Neighbour NeighbourOf(size_t k) const {
        if (k >= tied_.size()) return Neighbour::Unknown;
        return tied_[k] != 0 ? Neighbour::SameClass : Neighbour::OtherClass;
    }

    // The lines without a key, each a group of one, in the order they stand in text.
    size_t KeylessCount() const { return keyless_.size(); }
    LineGroup Keyless(size_t k) const {
        const std::string_view line = text_.substr(keyless_[k].first, keyless_[k].second);
        return {line, line, 1, keyless_[k].first, false};
    }
    // Asks the cache for the k-th group's text ahead of its use (lines lie scattered).
    void Prefetch(size_t k) const {
        if (k >= groups_.size()) return;
        __builtin_prefetch(Counted().data() + groups_[k].offset);
        // The occurrence written lies elsewhere when lines have comparison texts of their own.
        if (folding_ && k < firsts_.size()) __builtin_prefetch(First(k).data());
    }

private:
    // Copies the comparison text of every line with one into folded_, each ended by LF,
    // in the order of the text (backwards when the last occurrence stands for its group);
    // a large text in shares on the machine's cores.
    void Fold(const ComparisonText& reading, bool parallel);
    void SortByPositionOrBytes(Order order);
    void MarkTiesOnCores(LineCollator& collator, const Tuning& tuning);
    // Finds the line of each group's first occurrence, once the groups are in order.
    void FindFirsts(bool parallel);
    // The occurrence that stands for the k-th group, once FindFirsts has run.
    std::string_view First(size_t k) const {
        if (gathered_) return (*gathered_)[k];
        return text_.substr(firsts_[k].start, firsts_[k].length);
    }
    // The text the groups lie in.
    std::string_view Counted() const {
        return folding_ ? std::string_view(folded_.data(), folded_.size()) : text_;
    }

    std::string_view text_;
    const ComparisonText* const reading_;
    const bool folding_;
    // Large pages: filled by the folding's threads, read all over while groups are written.
    UninitializedLargeVector<char> folded_;  // the comparison texts, when lines have their own
    UninitializedLargeVector<uint64_t> foldedStart_;      // where each line starts in folded_
    UninitializedLargeVector<uint64_t> start_;            // ... and in text
    UninitializedLargeVector<uint64_t> length_;           // its length in text
    std::vector<std::pair<uint64_t, uint64_t>> keyless_;  // lines without a key: start, length
    DistinctLines groups_;                                // in folded_ when folding, else in text
    struct Occurrence {
        uint64_t start, length;  // in text
    };
    UninitializedLargeVector<Occurrence> firsts_;  // of each group, the one that stands for it
    std::vector<uint8_t> tied_;              // of each group: 1 when the one before is of its class
    std::optional<GatheredLines> gathered_;  // the groups' occurrences, in their order
};

}  // namespace dedup
