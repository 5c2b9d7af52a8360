#include "dedup/rules/ruled_lines.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>

#include "dedup/collation/byte_order.h"
#include "dedup/exceptions.h"
#include "dedup/gathered_lines.h"
#include "dedup/line_sorter.h"
#include "dedup/line_splitter.h"
#include "dedup/parallel_tasks.h"
#include "dedup/rules/collation_compare.h"

namespace dedup {

RuledLines::RuledLines(std::string_view text, const ComparisonText* reading, const WorkTick& tick,
                       const Tuning& tuning, size_t lineEstimate)
    : text_(text), reading_(reading), folding_(reading != nullptr) {
    if (folding_) {
        CatchingOutOfMemory([&] {
            foldedStart_.reserve(lineEstimate);
            start_.reserve(lineEstimate);
            length_.reserve(lineEstimate);
            Fold(*reading, text.size() >= tuning.parallelCountBytes);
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
    if (folding_)
        CatchingOutOfMemory([&] { FindFirsts(groups_.size() >= tuning.parallelSortLines); });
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

void RuledLines::MarkTies(LineCollator& collator, const Tuning& tuning) {
    try {
        MarkTiesOnCores(collator, tuning);
    } catch (const std::bad_alloc&) {
        tied_.clear();  // unmarked: the walk compares
    } catch (const EOutOfResources&) {
        tied_.clear();  // no collator for a thread: as above
    }
}

void RuledLines::MarkTiesOnCores(LineCollator& collator, const Tuning& tuning) {
    const std::string_view text = Counted();
    const size_t groups = groups_.size();
    tied_.assign(groups, 0);
    if (groups < 2) return;
    const bool parallel = groups >= tuning.parallelSortLines;
    const size_t shares = parallel ? Cores() : 1;
    // One collator a share: a collator is never shared.
    std::vector<std::unique_ptr<LineCollator>> clones;
    for (size_t s = 1; s < shares; ++s) clones.push_back(collator.Clone());
    // Each group but the first, beside the one before it.
    RunOverRanges(groups - 1, shares, parallel, [&](size_t share, size_t begin, size_t end) {
        CollationCompare compare(share == 0 ? collator : *clones[share - 1]);
        constexpr size_t kAhead = 16;  // the texts lie scattered over their copy
        for (size_t k = begin + 1; k <= end; ++k) {
            if (k + kAhead <= end) __builtin_prefetch(text.data() + groups_[k + kAhead].offset);
            const DistinctLine& before = groups_[k - 1];
            const DistinctLine& group = groups_[k];
            tied_[k] =
                compare(before.In(text), before.ascii != 0, group.In(text), group.ascii != 0) == 0;
        }
    });
}

void RuledLines::FindFirsts(bool parallel) {
    // The groups by where they stand in folded_, walked beside its lines. Dealt out by
    // ranges of folded_ that each start where a line does, each range then sorted by offset
    // and walked beside its own lines; the ranges, and the dealing in shares of the groups,
    // on the machine's cores.
    using Placed = std::pair<uint64_t, size_t>;  // a group's offset, and its number
    const size_t groups = groups_.size(), lines = foldedStart_.size();
    firsts_.resize(groups);
    if (groups == 0) return;
    const size_t ranges = parallel ? std::min(lines, 4 * Cores()) : 1;
    // Range r holds the offsets from that of line lines * r / ranges on; folded texts end
    // in an LF, so the lines' offsets rise strictly.
    std::vector<uint64_t> bounds(ranges);
    for (size_t r = 0; r < ranges; ++r) bounds[r] = foldedStart_[lines * r / ranges];
    const auto rangeOf = [&bounds](uint64_t offset) {
        return static_cast<size_t>(std::upper_bound(bounds.begin(), bounds.end(), offset) -
                                   bounds.begin() - 1);
    };
    const size_t shares = ranges;
    std::vector<size_t> at(shares * ranges, 0);  // share s's place for range r: s * ranges + r
    RunOverRanges(groups, shares, parallel, [&](size_t s, size_t begin, size_t end) {
        for (size_t k = begin; k < end; ++k) ++at[s * ranges + rangeOf(groups_[k].offset)];
    });
    std::vector<size_t> rangeStart(ranges + 1);
    size_t next = 0;
    for (size_t r = 0; r < ranges; ++r) {
        rangeStart[r] = next;
        for (size_t s = 0; s < shares; ++s) {
            const size_t count = at[s * ranges + r];
            at[s * ranges + r] = next;
            next += count;
        }
    }
    rangeStart[ranges] = next;
    // In memory taken as the sort's arrays are: the count's freed tables serve again.
    UninitializedLargeVector<Placed> byOffset(groups);
    RunOverRanges(groups, shares, parallel, [&](size_t s, size_t begin, size_t end) {
        for (size_t k = begin; k < end; ++k) {
            const uint64_t offset = groups_[k].offset;
            byOffset[at[s * ranges + rangeOf(offset)]++] = {offset, k};
        }
    });
    std::vector<std::function<void()>> tasks;
    for (size_t r = 0; r < ranges; ++r) {
        tasks.push_back([&, r] {
            const auto first = byOffset.begin() + static_cast<ptrdiff_t>(rangeStart[r]);
            const auto last = byOffset.begin() + static_cast<ptrdiff_t>(rangeStart[r + 1]);
            std::sort(first, last,
                      [](const Placed& a, const Placed& b) { return a.first < b.first; });
            size_t line = lines * r / ranges;
            for (auto placed = first; placed != last; ++placed) {
                while (foldedStart_[line] != placed->first) ++line;
                firsts_[placed->second] = {start_[line], length_[line]};
            }
        });
    }
    RunTasks(tasks, parallel);
}

namespace {

// How many threads fold a large text: past some, the reading of the text costs more than
// the shares gain.
size_t FoldingShares() {
    return std::clamp<size_t>(Cores(), 2, 16);
}

}  // namespace

void RuledLines::Fold(const ComparisonText& reading, bool parallel) {
    // Each share of the text folds its lines into a room of its own in folded_. First each
    // share counts its lines and the bytes of their comparison texts, so that the rooms
    // are as large as what fills them and nothing has to move after. Backwards (the last
    // occurrence standing for a group), the shares and the lines within each come in
    // reverse.
    const std::string_view text = TextBeforeNul(text_);
    const bool backwards = reading.LastOccurrence();
    struct Share {
        std::string_view text;
        size_t begin = 0, end = 0;     // its lines, as numbered in the order they fold
        size_t kept = 0;               // ... the lines with a key among them
        uint64_t room = 0, bytes = 0;  // where its room in folded_ starts, and its size
        std::vector<std::pair<uint64_t, uint64_t>> keyless;
    };
    std::vector<Share> parts;
    for (std::string_view part :
         CutAfterLineFeeds(text, parallel && reading.Shareable() ? FoldingShares() : 1)) {
        parts.emplace_back();
        parts.back().text = part;
    }
    const bool threads = parts.size() > 1;
    std::vector<std::function<void()>> counts;
    for (Share& part : parts) {
        counts.push_back([&part, &reading] {
            ComparisonText::Scratch scratch;
            size_t lines = 0;
            uint64_t bytes = 0;
            SplitLines(part.text, [&](std::string_view line) {
                ++lines;
                if (const std::optional<std::string_view> text = reading.Of(line, scratch))
                    bytes += text->size() + 1;
            });
            part.end = lines;
            part.bytes = bytes;
        });
    }
    RunTasks(counts, threads);
    if (backwards) std::reverse(parts.begin(), parts.end());
    size_t lines = 0;
    uint64_t room = 0;
    for (Share& part : parts) {
        part.begin = lines;
        part.end += lines;
        lines = part.end;
        part.room = room;
        room += part.bytes;
    }
    start_.resize(lines);
    length_.resize(lines);
    foldedStart_.resize(lines);
    folded_.reserve(room + 1);  // never without memory: its view is searched even when empty
    folded_.resize(room);
    // Each share moves its lines with a key to the front of its part of start_ and length_.
    std::vector<std::function<void()>> tasks;
    for (Share& part : parts) {
        tasks.push_back([this, &reading, &part, backwards] {
            size_t next = backwards ? part.end : part.begin;
            SplitLines(part.text, [&](std::string_view line) {
                const size_t k = backwards ? --next : next++;
                start_[k] = static_cast<uint64_t>(line.data() - text_.data());
                length_[k] = line.size();
            });
            ComparisonText::Scratch scratch;
            char* const folded = folded_.data();
            uint64_t at = part.room;
            size_t kept = part.begin;
            for (size_t k = part.begin; k < part.end; ++k) {
                const std::optional<std::string_view> text =
                    reading.Of(text_.substr(start_[k], length_[k]), scratch);
                if (!text) {
                    part.keyless.emplace_back(start_[k], length_[k]);
                    continue;
                }
                foldedStart_[kept] = at;
                start_[kept] = start_[k];
                length_[kept] = length_[k];
                ++kept;
                if (!text->empty()) std::memcpy(folded + at, text->data(), text->size());
                at += text->size();
                folded[at++] = '\n';
            }
            part.kept = kept;
        });
    }
    RunTasks(tasks, threads);
    // The lines with a key of each share after those of the shares before.
    size_t kept = 0;
    for (const Share& part : parts) {
        if (kept != part.begin) {
            for (size_t k = part.begin; k < part.kept; ++k, ++kept) {
                foldedStart_[kept] = foldedStart_[k];
                start_[kept] = start_[k];
                length_[kept] = length_[k];
            }
        } else {
            kept = part.kept;
        }
        keyless_.insert(keyless_.end(), part.keyless.begin(), part.keyless.end());
    }
    foldedStart_.resize(kept);
    start_.resize(kept);
    length_.resize(kept);
    if (backwards) std::reverse(keyless_.begin(), keyless_.end());
}

void RuledLines::GatherOccurrences(const Tuning& tuning) {
    if (!folding_ || groups_.empty()) return;
    uint64_t bytes = 0;
    for (const Occurrence& first : firsts_) bytes += first.length;
    // What the pass held at its peak and no longer needs: where each line stood, and the
    // walk that found the first occurrences (a record a group). A copy within that never
    // raises the peak.
    const uint64_t freed =
        (foldedStart_.capacity() + start_.capacity() + length_.capacity()) * sizeof(uint64_t) +
        groups_.size() * sizeof(std::pair<uint64_t, size_t>);
    if (GatheredLines::BytesFor(groups_.size(), bytes) > freed) return;
    // Where memory runs out the occurrences stay where they stand: firsts_ still finds them.
    try {
        UninitializedLargeVector<uint64_t>().swap(foldedStart_);
        UninitializedLargeVector<uint64_t>().swap(start_);
        UninitializedLargeVector<uint64_t>().swap(length_);
        gathered_.emplace(
            groups_.size(), bytes,
            [this](size_t k) { return text_.substr(firsts_[k].start, firsts_[k].length); },
            groups_.size() >= tuning.parallelSortLines);
    } catch (const std::bad_alloc&) {
        gathered_.reset();
    }
}

LineGroup RuledLines::operator[](size_t k) const {
    const DistinctLine& group = groups_[k];
    if (!folding_) {
        const std::string_view line = group.In(text_);
        return {line, line, group.count, group.offset, group.ascii != 0};
    }
    return {group.In(Counted()), First(k), group.count, firsts_[k].start, group.ascii != 0};
}

}  // namespace dedup
