#include "dedup/line_sorter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <utility>

#include "dedup/collation/byte_order.h"
#include "dedup/collation/line_order.h"
#include "dedup/exceptions.h"
#include "dedup/memory/large_allocation.h"
#include "dedup/parallel_tasks.h"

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
    uint32_t lengthLow;
    uint32_t count;
    uint32_t extra;  // rank groups: where the next prefix is packed from; key group: key number
    bool ascii;      // carried through from the count, in what was padding
    uint16_t lengthHigh;

    SortEntry() = default;
    explicit SortEntry(const DistinctLine& line)
        : prefix(0),
          offset(line.offset),
          lengthLow(line.lengthLow),
          count(line.count),
          extra(0),
          ascii(line.ascii != 0),
          lengthHigh(static_cast<uint16_t>(line.lengthHigh)) {}
    uint64_t Length() const { return uint64_t{lengthHigh} << 32 | lengthLow; }
};
static_assert(sizeof(SortEntry) == 32, "entries stay two to a cache line");

// Every entry is written before it is read: a new array is left as it is, so that its pages
// are first touched by the threads that share out the work.
using Entries = UninitializedLargeVector<SortEntry>;

// Keys of one share of the keyed lines, made on one thread.
struct KeyArena {
    std::string bytes;
    std::vector<size_t> ends;
};

// Merges two sorted sequences, calling emitMany(i) and emitFew(j) in merged order, where
// manyBefore(i, j) tells whether element i of the longer one goes first: each element
// of the shorter one gallops through the longer one, so a few lines that fall between
// long stretches of the other group cost a few comparisons each.
template <typename Before, typename EmitMany, typename EmitFew>
void GallopMerge(size_t many, size_t few, Before manyBefore, EmitMany emitMany, EmitFew emitFew) {
    size_t from = 0;
    for (size_t j = 0; j < few; ++j) {
        size_t step = 1, low = from, high = from;
        while (high < many && manyBefore(high, j)) {
            low = high + 1;
            high = from + step;
            step *= 2;
        }
        high = std::min(high, many);
        while (low < high) {
            const size_t middle = low + (high - low) / 2;
            if (manyBefore(middle, j)) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        for (; from < low; ++from) emitMany(from);
        emitFew(j);
    }
    for (; from < many; ++from) emitMany(from);
}

class LineSorter {
public:
    // How many lines ahead the passes over the records ask for the text of a line.
    static constexpr size_t kAhead = 64;
    // Groups of prefixes up to this size are left to a comparison sort.
    static constexpr ptrdiff_t kSmall = 1 << 14;
    // Lines handled between two looks at the tick: a millisecond or two of work.
    static constexpr size_t kTickLines = 1 << 15;
    // Keys made between two looks at the tick (ICU takes about a microsecond a key).
    static constexpr size_t kTickKeys = 1 << 10;
    // Steps a line takes in all: grouped, split by its leading ranks or given its key,
    // sorted in its piece, merged.
    static constexpr uint64_t kStepsPerLine = 4;

    LineSorter(std::string_view text, LineCollator& collator, const WorkTick& tick,
               size_t lineCount, uint64_t parallelLines)
        : text_(text),
          collator_(collator),
          asciiRanks_(collator.AsciiRanks()),
          tick_(tick),
          totalSteps_(lineCount * kStepsPerLine),
          parallelLines_(parallelLines) {}

    DistinctLines Sort(DistinctLines& lines) {
        DistinctLines sorted = SortLines(lines);
        // Whatever the steps came to, the ticks add up to the whole text.
        if (tick_) {
            const uint64_t before = stepsDone_.exchange(totalSteps_);
            tick_(text_.size() - BytesFor(before));
        }
        return sorted;
    }

private:
    // The three groups a line can go to, each sorted by its own means.
    struct Groups {
        Entries ascii;   // pure ASCII, by the ASCII ranks
        Entries ranked;  // every character with ranks in the rank table
        Entries keyed;   // the rest, by the collation's sort keys
    };

    DistinctLines SortLines(DistinctLines& lines) {
        // One share of the work per core the system reports, so that all of them take
        // part; one share when the lines are too few to pay for threads.
        parallel_ = lines.size() >= parallelLines_;
        const size_t shares = parallel_ ? std::max(1u, std::thread::hardware_concurrency()) : 1;
        bounds_.resize(shares + 1);
        for (size_t s = 0; s <= shares; ++s) bounds_[s] = lines.size() * s / shares;

        Groups groups = Classify(lines);
        SortGroups(groups);
        return Merge(groups.ascii, groups.ranked, groups.keyed, lines);
    }

    // Puts each line's entry, with its first prefix, into its group.
    Groups Classify(const DistinctLines& lines) {
        const size_t shares = bounds_.size() - 1;
        // ASCII lines are known by their flag, counted in shares. The rank table is built
        // only when some line needs more than the ASCII ranks.
        const bool asciiPath = collator_.HasAsciiFastPath();
        const std::vector<size_t> asciiIn =
            asciiPath ? CountAscii(lines) : std::vector<size_t>(shares);
        std::vector<size_t> asciiStarts(shares + 1), otherStarts(shares + 1);
        for (size_t s = 0; s < shares; ++s) {
            asciiStarts[s + 1] = asciiStarts[s] + asciiIn[s];
            otherStarts[s + 1] = otherStarts[s] + (bounds_[s + 1] - bounds_[s] - asciiIn[s]);
        }
        ranks_ = asciiPath && otherStarts[shares] == 0 ? nullptr : collator_.Ranks();

        // Each share then writes its other lines to its own stretch of one array, the
        // ranked ones from the front, the keyed ones from the back, so that each line's
        // text is read in one pass.
        Groups groups;
        groups.ascii = Entries(asciiStarts[shares]);
        groups.ranked = Entries(otherStarts[shares]);
        std::vector<size_t> rankedIn(shares);
        std::vector<std::function<void()>> tasks;
        for (size_t s = 0; s < shares; ++s) {
            tasks.push_back([&, s] {
                SortEntry* nextAscii = groups.ascii.data() + asciiStarts[s];
                SortEntry* nextRanked = groups.ranked.data() + otherStarts[s];
                SortEntry* lastKeyed = groups.ranked.data() + otherStarts[s + 1];
                for (size_t block = bounds_[s]; block < bounds_[s + 1]; block += kTickLines) {
                    Done(0);
                    const size_t blockEnd = std::min(block + kTickLines, bounds_[s + 1]);
                    for (size_t i = block; i < blockEnd; ++i) {
                        if (i + kAhead < bounds_[s + 1])
                            __builtin_prefetch(text_.data() + lines[i + kAhead].offset);
                        const DistinctLine& line = lines[i];
                        SortEntry entry(line);
                        // The ranks' cursors count in 32 bits: longer lines go whole.
                        const bool collated = entry.Length() <= kMaxCollatedBytes;
                        if (asciiPath && line.ascii && collated) {
                            entry.extra = PackAsciiRanks(Line(entry), 0, entry.prefix);
                            *nextAscii++ = entry;
                        } else if (ranks_ != nullptr && ranks_->Covers(Line(entry))) {
                            entry.extra = ranks_->PackPrimaries(Line(entry), 0, entry.prefix);
                            *nextRanked++ = entry;
                        } else {
                            *--lastKeyed = entry;
                        }
                    }
                    Done(blockEnd - block);
                }
                rankedIn[s] =
                    static_cast<size_t>(nextRanked - (groups.ranked.data() + otherStarts[s]));
            });
        }
        RunTasks(tasks, parallel_);
        SeparateKeyed(groups, otherStarts, rankedIn);
        return groups;
    }

    // How many lines of the ASCII group each share of lines holds.
    std::vector<size_t> CountAscii(const DistinctLines& lines) {
        const size_t shares = bounds_.size() - 1;
        std::vector<size_t> asciiIn(shares);
        std::vector<std::function<void()>> tasks;
        for (size_t s = 0; s < shares; ++s) {
            tasks.push_back([&, s] {
                size_t inShare = 0;
                for (size_t block = bounds_[s]; block < bounds_[s + 1]; block += kTickLines) {
                    Done(0);
                    const size_t blockEnd = std::min(block + kTickLines, bounds_[s + 1]);
                    for (size_t i = block; i < blockEnd; ++i)
                        inShare += lines[i].ascii && lines[i].Length() <= kMaxCollatedBytes;
                }
                asciiIn[s] = inShare;
            });
        }
        RunTasks(tasks, parallel_);
        return asciiIn;
    }

    // Moves the keyed lines (few, as a rule) from the back of each share's stretch into
    // their own array, and the ranked ones together.
    static void SeparateKeyed(Groups& groups, const std::vector<size_t>& otherStarts,
                              const std::vector<size_t>& rankedIn) {
        Entries& ranked = groups.ranked;
        size_t rankedCount = 0;
        for (size_t in : rankedIn) rankedCount += in;
        // Every line keyed (the system's collation on Windows): the array is theirs as it
        // stands, where a copy would take a second with no look at the tick.
        if (rankedCount == 0) {
            groups.keyed = std::move(ranked);
            ranked = {};
            return;
        }
        groups.keyed.reserve(ranked.size() - rankedCount);
        for (size_t s = 0, to = 0; s < rankedIn.size(); ++s) {
            SortEntry* from = ranked.data() + otherStarts[s];
            groups.keyed.insert(groups.keyed.end(), from + rankedIn[s],
                                ranked.data() + otherStarts[s + 1]);
            if (rankedIn[s] > 0)
                std::memmove(ranked.data() + to, from, rankedIn[s] * sizeof(SortEntry));
            to += rankedIn[s];
        }
        ranked.resize(rankedCount);
    }

    // Keys for the keyed lines in shares, and the two rank groups, each cut by the leading
    // bytes of its prefixes and the pieces dealt out in shares of about equal size; then
    // the keyed lines by their keys.
    void SortGroups(Groups& groups) {
        const size_t shares = bounds_.size() - 1;
        Entries& keyed = groups.keyed;
        arenas_.resize(shares);
        keyBounds_.resize(shares + 1);
        for (size_t s = 0; s <= shares; ++s) keyBounds_[s] = keyed.size() * s / shares;
        std::vector<std::unique_ptr<LineCollator>> collators;
        std::vector<std::function<void()>> tasks;
        for (size_t s = 0; s < shares && !keyed.empty(); ++s) {
            collators.push_back(collator_.Clone());
            tasks.push_back([&, s] { MakeKeys(keyed, s, *collators[s]); });
        }
        for (Entries* group : {&groups.ascii, &groups.ranked}) {
            const bool byRanks = group == &groups.ranked;
            const std::vector<Range> pieces =
                SplitByLeadingBytes(group->data(), group->data() + group->size());
            Done(group->size());
            for (std::vector<Range>& share : DealOut(pieces, shares)) {
                tasks.push_back([this, byRanks, share = std::move(share)] {
                    Done(0);
                    SortByRanks(share, byRanks);
                });
            }
        }
        if (!tasks.empty()) RunTasks(tasks, parallel_);

        // The comparisons of keys are slow enough that counting them costs nothing.
        size_t compared = 0;
        std::sort(keyed.begin(), keyed.end(),
                  [this, &compared](const SortEntry& a, const SortEntry& b) {
                      if (++compared % kTickLines == 0) Done(0);
                      return KeyLess(a, b);
                  });
        Done(keyed.size());
    }

    // ---- the tick ----

    // Counts steps of the sort done and ticks the bytes of text they stand for; with no
    // steps, only lets a stop through. Once the tick has thrown, the other threads stop
    // at their next call rather than finish their tasks.
    void Done(uint64_t steps) {
        if (!tick_) return;
        if (stopped_.load(std::memory_order_relaxed)) throw EAbort();
        const uint64_t before = stepsDone_.fetch_add(steps, std::memory_order_relaxed);
        try {
            tick_(BytesFor(before + steps) - BytesFor(before));
        } catch (...) {
            stopped_.store(true, std::memory_order_relaxed);
            throw;
        }
    }

    uint64_t BytesFor(uint64_t steps) const {
        if (steps >= totalSteps_) return totalSteps_ == 0 ? 0 : text_.size();
        return static_cast<uint64_t>(static_cast<unsigned __int128>(text_.size()) * steps /
                                     totalSteps_);
    }

    std::string_view Line(const SortEntry& entry) const {
        return {text_.data() + entry.offset, entry.Length()};
    }

    // ---- lines ordered by rank sequences ----

    // The ASCII group's lines are no longer than kMaxCollatedBytes: the cursor fits.
    uint32_t PackAsciiRanks(std::string_view line, uint32_t from, uint64_t& prefix) const {
        return static_cast<uint32_t>(dedup::PackAsciiRanks(asciiRanks_, line, from, prefix));
    }

    // Groups [first, last) in place by the prefix's leading bytes, in order: byte-wide
    // radix steps, the first on all of them, the next on each group still too large for
    // the caches (ranks wider than a byte leave a script in a few first-byte groups).
    // Returns the groups; the comparison sorts then work on small pieces.
    std::vector<Range> SplitByLeadingBytes(SortEntry* first, SortEntry* last) {
        if (last - first <= static_cast<ptrdiff_t>(kSmall)) {
            if (last == first) return {};
            return {{first, last}};
        }
        // The first step on all of them, on this thread; the next ones of each group on
        // the cores.
        const std::vector<Range> top = SplitByByte(first, last, 0);
        std::vector<std::vector<Range>> below(top.size());
        std::vector<std::function<void()>> tasks;
        for (size_t g = 0; g < top.size(); ++g)
            tasks.push_back([this, &top, &below, g] { below[g] = SplitFrom(top[g], 1); });
        RunTasks(tasks, parallel_);
        std::vector<Range> groups;
        for (const std::vector<Range>& part : below)
            groups.insert(groups.end(), part.begin(), part.end());
        return groups;
    }

    // SplitByLeadingBytes of a range from byte number byte of the prefix on.
    std::vector<Range> SplitFrom(Range range, int byte) {
        SortEntry* const first = range.first;
        SortEntry* const last = range.second;
        std::vector<Range> groups;
        std::vector<std::pair<Range, int>> pending{{{first, last}, byte}};
        while (!pending.empty()) {
            const auto [range, byte] = pending.back();
            pending.pop_back();
            if (range.second - range.first <= kSmall || byte == 8) {
                if (range.second != range.first) groups.push_back(range);
                continue;
            }
            // A stack: the last group goes on first, so that the groups come out in order.
            const std::vector<Range> split = SplitByByte(range.first, range.second, byte);
            for (auto g = split.rbegin(); g != split.rend(); ++g) pending.push_back({*g, byte + 1});
        }
        return groups;
    }

    // Groups [first, last) in place by byte number byte of the prefix (0: the highest);
    // returns the groups in order.
    std::vector<Range> SplitByByte(SortEntry* first, SortEntry* last, int byte) {
        const int shift = 56 - 8 * byte;
        size_t starts[257] = {};
        for (SortEntry* block = first; block != last;) {
            SortEntry* const blockEnd = block + std::min<ptrdiff_t>(last - block, kTickLines);
            for (SortEntry* e = block; e != blockEnd; ++e)
                ++starts[((e->prefix >> shift) & 0xff) + 1];
            block = blockEnd;
            Done(0);
        }
        for (int b = 0; b < 256; ++b) starts[b + 1] += starts[b];
        size_t next[256];
        std::copy(starts, starts + 256, next);
        size_t moves = 0;
        for (int b = 0; b < 256; ++b) {
            while (next[b] < starts[b + 1]) {
                SortEntry& e = first[next[b]];
                const int home = static_cast<int>((e.prefix >> shift) & 0xff);
                if (home == b) {
                    ++next[b];
                } else {
                    std::swap(e, first[next[home]++]);
                }
                if (++moves % kTickLines == 0) Done(0);
            }
        }
        std::vector<Range> groups;
        for (int b = 0; b < 256; ++b) {
            if (starts[b + 1] > starts[b])
                groups.push_back({first + starts[b], first + starts[b + 1]});
        }
        return groups;
    }

    // Deals consecutive groups out into at most shares lists of about equal line counts.
    static std::vector<std::vector<Range>> DealOut(const std::vector<Range>& groups,
                                                   size_t shares) {
        size_t total = 0;
        for (const Range& g : groups) total += static_cast<size_t>(g.second - g.first);
        std::vector<std::vector<Range>> dealt(1);
        size_t taken = 0;
        for (const Range& g : groups) {
            if (!dealt.back().empty() && dealt.size() < shares &&
                taken * shares >= total * dealt.size()) {
                dealt.emplace_back();
            }
            dealt.back().push_back(g);
            taken += static_cast<size_t>(g.second - g.first);
        }
        if (dealt.back().empty()) dealt.pop_back();
        return dealt;
    }

    // Sorts each of the ranges: by their prefixes, each run of equal prefixes then by the
    // next prefix of its lines, runs whose lines all ended by what is left (the bytes;
    // for ranked lines first their secondary ranks and special characters). Integer
    // comparisons throughout, whatever prefixes the lines share.
    void SortByRanks(const std::vector<Range>& pieces, bool ranked) {
        for (const Range& piece : pieces) {
            SortPiece(piece, ranked);
            Done(static_cast<uint64_t>(piece.second - piece.first));
        }
    }

    void SortPiece(Range piece, bool ranked) {
        auto byBytes = [this](const SortEntry& a, const SortEntry& b) {
            return CompareBytes(Line(a), Line(b)) < 0;
        };
        auto byAccentsThenBytes = [this](const SortEntry& a, const SortEntry& b) {
            const int order = ranks_->CompareBeyondPrimaries(Line(a), Line(b));
            return order != 0 ? order < 0 : CompareBytes(Line(a), Line(b)) < 0;
        };
        const uint64_t lastSlot = ranked ? ranks_->LastSlotMask() : 0xff;
        std::vector<Range> pending{piece};
        size_t sinceTick = 0;
        while (!pending.empty()) {
            const auto [from, to] = pending.back();
            pending.pop_back();
            sinceTick += static_cast<size_t>(to - from);
            if (sinceTick >= kTickLines) {
                Done(0);
                sinceTick = 0;
            }
            SortByPrefix(from, to);
            for (SortEntry* run = from; run != to;) {
                SortEntry* runEnd = run + 1;
                while (runEnd != to && runEnd->prefix == run->prefix) ++runEnd;
                if (runEnd - run > 1) {
                    // A last slot of zero: the lines' ranks have all been compared.
                    if ((run->prefix & lastSlot) == 0) {
                        if (ranked) {
                            std::sort(run, runEnd, byAccentsThenBytes);
                        } else {
                            std::sort(run, runEnd, byBytes);
                        }
                    } else {
                        for (SortEntry* e = run; e != runEnd; ++e) {
                            const uint32_t at =
                                ranked ? CollationRanks::CursorByte(e->extra) : e->extra;
                            __builtin_prefetch(text_.data() + e->offset + at);
                        }
                        // In blocks, looking at the tick between them: a run may hold
                        // millions of lines that share their first ranks.
                        for (SortEntry* block = run; block != runEnd;) {
                            SortEntry* const blockEnd =
                                block + std::min<ptrdiff_t>(runEnd - block, kTickLines);
                            for (SortEntry* e = block; e != blockEnd; ++e) {
                                e->extra =
                                    ranked ? ranks_->PackPrimaries(Line(*e), e->extra, e->prefix)
                                           : PackAsciiRanks(Line(*e), e->extra, e->prefix);
                            }
                            if ((block = blockEnd) != runEnd) Done(0);
                        }
                        pending.push_back({run, runEnd});
                    }
                }
                run = runEnd;
            }
        }
    }

    // Sorts [first, last) by prefix: small ranges by comparisons, large ones (lines sharing
    // their first ranks) first split by radix steps, which look at the tick as they go.
    void SortByPrefix(SortEntry* first, SortEntry* last) {
        auto byPrefix = [](const SortEntry& a, const SortEntry& b) { return a.prefix < b.prefix; };
        if (last - first <= kSmall) {
            std::sort(first, last, byPrefix);
            return;
        }
        // The groups left larger than kSmall share their whole prefix.
        size_t sinceTick = 0;
        for (const auto& [from, to] : SplitByLeadingBytes(first, last)) {
            if (to - from > kSmall) continue;
            std::sort(from, to, byPrefix);
            sinceTick += static_cast<size_t>(to - from);
            if (sinceTick >= kTickLines) {
                Done(0);
                sinceTick = 0;
            }
        }
    }

    // ---- all other lines, ordered by ICU sort keys ----

    void MakeKeys(Entries& entries, size_t share, LineCollator& collator) {
        KeyArena& arena = arenas_[share];
        arena.ends.reserve(keyBounds_[share + 1] - keyBounds_[share]);
        for (size_t k = keyBounds_[share]; k < keyBounds_[share + 1]; ++k) {
            const size_t start = arena.bytes.size();
            // Longer lines are compared whole (KeyLess): their keys would decide nothing.
            if (entries[k].Length() <= kMaxCollatedBytes)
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
            if ((k - keyBounds_[share]) % kTickKeys == kTickKeys - 1) {
                // Growing the keys by doubling copies them all at once, with no look at
                // the tick (a second for millions of keys under wine): once the first keys
                // show their size, room for the whole share, an eighth to spare.
                if (k - keyBounds_[share] == kTickKeys - 1) {
                    const size_t keys = keyBounds_[share + 1] - keyBounds_[share];
                    arena.bytes.reserve(arena.bytes.size() / kTickKeys * keys / 8 * 9);
                }
                Done(kTickKeys);
            }
        }
    }

    std::string_view Key(uint32_t k) const {
        const size_t share =
            std::upper_bound(keyBounds_.begin(), keyBounds_.end(), k) - keyBounds_.begin() - 1;
        const KeyArena& arena = arenas_[share];
        const size_t local = k - keyBounds_[share];
        const size_t start = local == 0 ? 0 : arena.ends[local - 1];
        return std::string_view(arena.bytes).substr(start, arena.ends[local] - start);
    }

    bool KeyLess(const SortEntry& a, const SortEntry& b) const {
        // The keys of lines this long hold only their start: such lines go whole.
        if (a.Length() > kMaxCollatedBytes || b.Length() > kMaxCollatedBytes)
            return collator_.CompareLines(Line(a), Line(b)) < 0;
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        const int byKey = CompareBytes(Key(a.extra), Key(b.extra));
        if (byKey != 0) return byKey < 0;
        return CompareBytes(Line(a), Line(b)) < 0;
    }

    // ---- the groups together ----

    // The two rank groups by their ranks (the ASCII lines are covered by the rank table
    // whenever both groups hold lines), then the keyed lines by ICU into that. The records
    // array, whose memory is already touched, takes the first result.
    DistinctLines Merge(Entries& ascii, Entries& ranked, Entries& keyed, DistinctLines& records) {
        DistinctLines fast = std::move(records);
        fast.clear();
        fast.reserve(ascii.size() + ranked.size());
        size_t emitted = 0;
        auto countEmitted = [&] {
            if (++emitted % kTickLines == 0) Done(kTickLines);
        };
        auto emit = [&](const Entries& from, DistinctLines& to) {
            return [&countEmitted, from = &from, to = &to](size_t i) {
                to->push_back(Record((*from)[i]));
                countEmitted();
            };
        };
        const bool asciiFew = ascii.size() < ranked.size();
        const Entries& many = asciiFew ? ranked : ascii;
        const Entries& few = asciiFew ? ascii : ranked;
        GallopMerge(
            many.size(), few.size(),
            [&](size_t i, size_t j) {
                const int order = ranks_->Compare(Line(many[i]), Line(few[j]));
                return order != 0 ? order < 0 : CompareBytes(Line(many[i]), Line(few[j])) < 0;
            },
            emit(many, fast), emit(few, fast));
        ascii = {};
        ranked = {};
        if (keyed.empty()) return fast;

        DistinctLines sorted;
        sorted.reserve(fast.size() + keyed.size());
        GallopMerge(
            fast.size(), keyed.size(),
            [&](size_t i, size_t j) {
                return collator_.CompareLines(fast[i].In(text_), Line(keyed[j])) < 0;
            },
            [&](size_t i) {
                sorted.push_back(fast[i]);
                countEmitted();
            },
            emit(keyed, sorted));
        return sorted;
    }

    static DistinctLine Record(const SortEntry& e) {
        DistinctLine record{};
        record.offset = e.offset;
        record.SetLength(e.Length());
        record.count = e.count;
        record.ascii = e.ascii;
        return record;
    }

    std::string_view text_;
    LineCollator& collator_;
    const std::array<uint8_t, 128>& asciiRanks_;
    const CollationRanks* ranks_ = nullptr;
    std::vector<size_t> bounds_;  // the shares of the lines, by index
    bool parallel_ = false;
    std::vector<KeyArena> arenas_;
    std::vector<size_t> keyBounds_;
    const WorkTick& tick_;
    const uint64_t totalSteps_;
    const uint64_t parallelLines_;
    std::atomic<uint64_t> stepsDone_{0};
    std::atomic<bool> stopped_{false};
};

}  // namespace

DistinctLines SortDistinctLines(std::string_view text, DistinctLines&& lines,
                                LineCollator& collator, const WorkTick& tick,
                                uint64_t parallelLines) {
    return CatchingOutOfMemory(
        [&] { return LineSorter(text, collator, tick, lines.size(), parallelLines).Sort(lines); });
}

}  // namespace dedup
