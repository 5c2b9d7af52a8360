#include "line_sorter.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>

#include "byte_order.h"
#include "exceptions.h"
#include "large_allocation.h"
#include "parallel_tasks.h"

namespace dedup {

namespace {

// A line in a sort: the first 8 bytes of its key packed big-endian, so that most
// comparisons are one integer comparison, and what it takes to compare the rest. It
// carries the line's record, so that sorting and merging read no other array.
struct SortEntry;
using Range = std::pair<SortEntry*, SortEntry*>;

struct SortEntry {
    uint64_t prefix;
    uint64_t offset;
    uint32_t length;
    uint32_t count;
    uint32_t extra;  // ASCII group: byte position after the prefix; key group: key number
};

// Keys of one share of the non-ASCII lines, made on one thread.
struct KeyArena {
    std::string bytes;
    std::vector<size_t> ends;
};

class LineSorter {
public:
    // Fewer lines than this are sorted on one thread.
    static constexpr size_t kWorthThreads = 20000;

    LineSorter(std::string_view text, LineCollator& collator)
        : text_(text), collator_(collator), ranks_(collator.AsciiRanks()) {}

    DistinctLines Sort(DistinctLines& lines) {
        // The entries of the two halves of the records are made on both cores, each
        // half into its own stretch of the two groups.
        const bool fastPath = collator_.HasAsciiFastPath();
        const size_t halves[3] = {0, lines.size() / 2, lines.size()};
        size_t asciiIn[2] = {0, 0};
        for (int h = 0; h < 2; ++h) {
            for (size_t i = halves[h]; i < halves[h + 1]; ++i)
                asciiIn[h] += fastPath && lines[i].ascii;
        }
        LargeVector<SortEntry> ascii(asciiIn[0] + asciiIn[1]);
        LargeVector<SortEntry> other(lines.size() - ascii.size());
        auto makeEntries = [&](int h) {
            SortEntry* nextAscii = ascii.data() + (h == 0 ? 0 : asciiIn[0]);
            SortEntry* nextOther = other.data() + (h == 0 ? 0 : halves[1] - asciiIn[0]);
            constexpr size_t kAhead = 64;
            for (size_t i = halves[h]; i < halves[h + 1]; ++i) {
                if (i + kAhead < halves[h + 1]) {
                    __builtin_prefetch(text_.data() + lines[i + kAhead].offset);
                }
                const DistinctLine& line = lines[i];
                SortEntry entry{0, line.offset, line.length, line.count, 0};
                if (fastPath && line.ascii) {
                    entry.extra = PackRanks(Line(entry), 0, entry.prefix);
                    *nextAscii++ = entry;
                } else {
                    *nextOther++ = entry;
                }
            }
        };
        RunTasks({[&] { makeEntries(0); }, [&] { makeEntries(1); }}, lines.size() >= kWorthThreads);
        lines = {};

        // Both cores share both groups: the keys in two halves; the ASCII lines grouped by
        // their first rank, the groups in two shares of about half the lines each.
        keySplit_ = other.size() / 2;
        const std::vector<Range> groups =
            SplitByFirstRank(ascii.data(), ascii.data() + ascii.size());
        auto sizeOf = [](const Range& group) {
            return static_cast<size_t>(group.second - group.first);
        };
        size_t middle = 0, below = 0;
        while (middle < groups.size() && (below + sizeOf(groups[middle])) * 2 <= ascii.size()) {
            below += sizeOf(groups[middle++]);
        }
        std::vector<std::unique_ptr<LineCollator>> collators;
        collators.push_back(collator_.Clone());
        collators.push_back(collator_.Clone());
        std::vector<std::function<void()>> tasks;
        for (int share = 0; share < 2; ++share) {
            tasks.push_back([&, share] {
                const size_t from = share == 0 ? 0 : keySplit_;
                const size_t to = share == 0 ? keySplit_ : other.size();
                MakeKeys(other, from, to, *collators[share], arenas_[share]);
            });
        }
        tasks.push_back([&] { SortByRanks({groups.begin(), groups.begin() + middle}); });
        tasks.push_back([&] { SortByRanks({groups.begin() + middle, groups.end()}); });
        RunTasks(tasks, ascii.size() + other.size() >= kWorthThreads);

        std::sort(other.begin(), other.end(),
                  [this](const SortEntry& a, const SortEntry& b) { return KeyLess(a, b); });
        return Merge(ascii, other);
    }

private:
    std::string_view Line(const SortEntry& entry) const {
        return {text_.data() + entry.offset, entry.length};
    }

    // ---- pure-ASCII lines, ordered by rank sequences ----

    // Packs up to 8 ranks from line[from...]; returns where it stopped. A prefix whose
    // last byte is 0 holds the end of its line (ranks are never 0).
    uint32_t PackRanks(std::string_view line, uint32_t from, uint64_t& prefix) const {
        prefix = 0;
        int packed = 0;
        uint32_t i = from;
        for (; i < line.size() && packed < 8; ++i) {
            if (const uint8_t r = ranks_[static_cast<unsigned char>(line[i])]) {
                prefix = prefix << 8 | r;
                ++packed;
            }
        }
        if (packed > 0) prefix <<= 8 * (8 - packed);  // a shift by 64 would be undefined
        return i;
    }

    // Groups [first, last) in place by the first rank (a byte-wide radix step, which
    // leaves the comparison sorts small, cache-sized pieces); returns the groups.
    static std::vector<Range> SplitByFirstRank(SortEntry* first, SortEntry* last) {
        size_t starts[257] = {};
        for (SortEntry* e = first; e != last; ++e) ++starts[(e->prefix >> 56) + 1];
        for (int b = 0; b < 256; ++b) starts[b + 1] += starts[b];
        size_t next[256];
        std::copy(starts, starts + 256, next);
        for (int b = 0; b < 256; ++b) {
            while (next[b] < starts[b + 1]) {
                SortEntry& e = first[next[b]];
                const int home = static_cast<int>(e.prefix >> 56);
                if (home == b) {
                    ++next[b];
                } else {
                    std::swap(e, first[next[home]++]);
                }
            }
        }
        std::vector<Range> groups;
        for (int b = 0; b < 256; ++b) {
            if (starts[b + 1] > starts[b])
                groups.push_back({first + starts[b], first + starts[b + 1]});
        }
        return groups;
    }

    // Sorts each of the ranges: by 8 ranks at a time, each run of equal prefixes then by
    // its next 8 ranks, runs that reached the end of their lines by raw bytes. Integer
    // comparisons throughout, whatever prefixes the lines share.
    void SortByRanks(std::vector<Range> pending) const {
        auto byPrefix = [](const SortEntry& a, const SortEntry& b) { return a.prefix < b.prefix; };
        auto byBytes = [this](const SortEntry& a, const SortEntry& b) {
            return CompareBytes(Line(a), Line(b)) < 0;
        };
        while (!pending.empty()) {
            const auto [from, to] = pending.back();
            pending.pop_back();
            std::sort(from, to, byPrefix);
            for (SortEntry* run = from; run != to;) {
                SortEntry* runEnd = run + 1;
                while (runEnd != to && runEnd->prefix == run->prefix) ++runEnd;
                if (runEnd - run > 1) {
                    if ((run->prefix & 0xff) == 0) {
                        std::sort(run, runEnd, byBytes);
                    } else {
                        for (SortEntry* e = run; e != runEnd; ++e) {
                            __builtin_prefetch(text_.data() + e->offset + e->extra);
                        }
                        for (SortEntry* e = run; e != runEnd; ++e) {
                            e->extra = PackRanks(Line(*e), e->extra, e->prefix);
                        }
                        pending.push_back({run, runEnd});
                    }
                }
                run = runEnd;
            }
        }
    }

    // ---- all other lines, ordered by ICU sort keys ----

    void MakeKeys(LargeVector<SortEntry>& entries, size_t from, size_t to, LineCollator& collator,
                  KeyArena& arena) {
        arena.ends.reserve(to - from);
        for (size_t k = from; k < to; ++k) {
            const size_t start = arena.bytes.size();
            collator.AppendSortKey(Line(entries[k]), arena.bytes);
            arena.ends.push_back(arena.bytes.size());
            uint64_t prefix = 0;
            for (size_t b = 0; b < 8; ++b) {
                const size_t at = start + b;
                prefix =
                    prefix << 8 |
                    (at < arena.bytes.size() ? static_cast<unsigned char>(arena.bytes[at]) : 0);
            }
            entries[k].prefix = prefix;
            entries[k].extra = static_cast<uint32_t>(k);
        }
    }

    std::string_view Key(uint32_t k) const {
        const KeyArena& arena = arenas_[k < keySplit_ ? 0 : 1];
        const size_t local = k < keySplit_ ? k : k - keySplit_;
        const size_t start = local == 0 ? 0 : arena.ends[local - 1];
        return std::string_view(arena.bytes).substr(start, arena.ends[local] - start);
    }

    bool KeyLess(const SortEntry& a, const SortEntry& b) const {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        const int byKey = CompareBytes(Key(a.extra), Key(b.extra));
        if (byKey != 0) return byKey < 0;
        return CompareBytes(Line(a), Line(b)) < 0;
    }

    // ---- the two groups together ----

    // Galloping merge: the groups are usually of very different sizes, and lines of
    // one script cluster, so each line of the smaller group costs a few comparisons.
    DistinctLines Merge(const LargeVector<SortEntry>& ascii, const LargeVector<SortEntry>& other) {
        DistinctLines sorted;
        sorted.reserve(ascii.size() + other.size());
        size_t from = 0;
        auto asciiBefore = [&](size_t a, const SortEntry& o) {
            return collator_.CompareLines(Line(ascii[a]), Line(o)) < 0;
        };
        for (const SortEntry& o : other) {
            size_t step = 1, low = from, high = from;
            while (high < ascii.size() && asciiBefore(high, o)) {
                low = high + 1;
                high = from + step;
                step *= 2;
            }
            high = std::min(high, ascii.size());
            while (low < high) {
                const size_t middle = low + (high - low) / 2;
                if (asciiBefore(middle, o)) {
                    low = middle + 1;
                } else {
                    high = middle;
                }
            }
            for (; from < low; ++from) sorted.push_back(Record(ascii[from]));
            sorted.push_back(Record(o));
        }
        for (; from < ascii.size(); ++from) sorted.push_back(Record(ascii[from]));
        return sorted;
    }

    static DistinctLine Record(const SortEntry& e) {
        DistinctLine record{};
        record.offset = e.offset;
        record.length = e.length;
        record.count = e.count;
        return record;
    }

    std::string_view text_;
    LineCollator& collator_;
    const std::array<uint8_t, 128>& ranks_;
    KeyArena arenas_[2];
    size_t keySplit_ = 0;
};

}  // namespace

DistinctLines SortDistinctLines(std::string_view text, DistinctLines&& lines,
                                LineCollator& collator) {
    try {
        return LineSorter(text, collator).Sort(lines);
    } catch (const std::bad_alloc&) {
        ThrowOutOfResources();
    } catch (const std::length_error&) {
        ThrowOutOfResources();
    }
}

}  // namespace dedup
