#include "dedup/distinct_lines.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "dedup/exceptions.h"
#include "dedup/line_hash.h"
#include "dedup/line_splitter.h"
#include "dedup/memory/large_allocation.h"
#include "dedup/parallel_tasks.h"

namespace dedup {

namespace {

constexpr uint32_t kAsciiFlag = uint32_t{1} << 31;

// Open addressing; each slot is a whole record, so finding a line costs one cache miss
// for the slot and, when its hash tag matches, one for the text. The tag sits in the
// high bits of the offset word; a count of 0 marks a free slot.
class LineTable {
public:
    struct Slot {
        uint64_t word;
        uint32_t length;
        uint32_t count;
    };

    // A table in zeroed slots that the caller frees, as long as it does not grow.
    LineTable(Slot* slots, size_t capacity) : slots_(slots), capacity_(capacity) {}
    ~LineTable() {
        if (owned_) FreeLarge(slots_, capacity_ * sizeof(Slot));
    }
    LineTable(const LineTable&) = delete;
    LineTable& operator=(const LineTable&) = delete;

    void PrefetchSlot(uint64_t hash) const { __builtin_prefetch(&slots_[Home(hash)]); }

    // Once the slot is in cache: prefetches the text a matching tag will compare with.
    void PrefetchText(const char* text, uint64_t hash) const {
        const Slot& slot = slots_[Home(hash)];
        if (slot.count != 0 && (slot.word >> kOffsetBits) == Tag(hash)) {
            __builtin_prefetch(text + (slot.word & kOffsetMask));
        }
    }

    void Add(const char* text, std::string_view line, uint64_t hash) {
        const uint64_t tag = Tag(hash);
        const uint32_t length = ShortLength(line.size());
        for (size_t i = Home(hash);; i = Next(i)) {
            Slot& slot = slots_[i];
            if (slot.count == 0) {
                const uint64_t offset = static_cast<uint64_t>(line.data() - text);
                if (offset > kOffsetMask) ThrowOutOfResources();
                if (length == kLongLine) longLines_.push_back({offset, line.size()});
                const uint32_t flag = IsAscii(line) ? kAsciiFlag : 0;
                slot = {tag << kOffsetBits | offset, length | flag, 1};
                if (++used_ * 5 > capacity_ * 4) Grow(text);
                return;
            }
            if ((slot.word >> kOffsetBits) != tag || (slot.length & ~kAsciiFlag) != length) {
                continue;
            }
            const uint64_t offset = slot.word & kOffsetMask;
            if (length == kLongLine && LongLength(offset) != line.size()) continue;
            if (std::memcmp(text + offset, line.data(), line.size()) == 0) {
                if (slot.count == std::numeric_limits<uint32_t>::max()) ThrowOutOfResources();
                ++slot.count;
                return;
            }
        }
    }

    // Appends the table's records, ticking 0 now and then so that a stop is seen.
    void AppendTo(DistinctLines& records, const WorkTick& tick) const {
        constexpr size_t kTickSlots = 1 << 16;
        for (size_t i = 0; i < capacity_; ++i) {
            if (i % kTickSlots == kTickSlots - 1 && tick) tick(0);
            const Slot& slot = slots_[i];
            if (slot.count == 0) continue;
            DistinctLine record{};
            record.offset = slot.word & kOffsetMask;
            record.SetLength(LengthOf(slot));
            record.ascii = (slot.length & kAsciiFlag) != 0;
            record.count = slot.count;
            records.push_back(record);
        }
    }

    size_t size() const { return used_; }

    // Room for every line to be distinct at a load of 3/4: fresh memory is expensive to
    // touch, so the table is no larger than the input can fill.
    static size_t CapacityFor(size_t lines) { return std::max<size_t>(1024, lines / 3 * 4 + 4); }

private:
    static constexpr int kOffsetBits = 40;
    static constexpr uint64_t kOffsetMask = (uint64_t{1} << kOffsetBits) - 1;
    static_assert(kOffsetMask == kMaxTextBytes, "every offset of a text fits");
    // A slot keeps 31 bits of length; lines of 2 GiB and more (a few at most) keep this
    // mark there and their length beside the table.
    static constexpr uint32_t kLongLine = ~kAsciiFlag;
    static uint32_t ShortLength(uint64_t length) {
        return static_cast<uint32_t>(std::min<uint64_t>(length, kLongLine));
    }
    uint64_t LongLength(uint64_t offset) const {
        for (const auto& [at, length] : longLines_)
            if (at == offset) return length;
        return 0;
    }
    uint64_t LengthOf(const Slot& slot) const {
        const uint32_t length = slot.length & ~kAsciiFlag;
        return length == kLongLine ? LongLength(slot.word & kOffsetMask) : length;
    }
    static uint64_t Tag(uint64_t hash) { return hash >> kOffsetBits; }

    // The home slot, from the low 32 bits of the hash (the tag takes the high ones).
    size_t Home(uint64_t hash) const { return ((hash & 0xffffffffu) * capacity_) >> 32; }
    size_t Next(size_t i) const { return i + 1 == capacity_ ? 0 : i + 1; }

    void Grow(const char* text) {
        Slot* old = slots_;
        const size_t oldCapacity = capacity_;
        const bool oldOwned = owned_;
        if (capacity_ * 2 > std::numeric_limits<uint32_t>::max()) ThrowOutOfResources();
        slots_ = static_cast<Slot*>(AllocateLarge(capacity_ * 2 * sizeof(Slot)));
        if (slots_ == nullptr) {
            slots_ = old;
            ThrowOutOfResources();
        }
        capacity_ *= 2;
        owned_ = true;
        for (size_t s = 0; s < oldCapacity; ++s) {
            if (old[s].count == 0) continue;
            const uint64_t offset = old[s].word & kOffsetMask;
            const uint64_t hash = HashLine({text + offset, LengthOf(old[s])});
            size_t i = Home(hash);
            while (slots_[i].count != 0) i = Next(i);
            slots_[i] = {Tag(hash) << kOffsetBits | offset, old[s].length, old[s].count};
        }
        if (oldOwned) FreeLarge(old, oldCapacity * sizeof(Slot));
    }

    Slot* slots_ = nullptr;
    size_t capacity_ = 0;
    bool owned_ = false;
    size_t used_ = 0;
    std::vector<std::pair<uint64_t, uint64_t>> longLines_;  // offset, length
};

// Adds lines to the table in a software pipeline, so that the cache misses of many lines
// overlap: a line's slot is prefetched when it comes, the text its slot points to
// kSlotLead lines later, and the line goes into the table kSlotLead + kTextLead lines after
// it came. forEachLine(add) calls add(line, hash) for each line, in the order they stand.
template <typename ForEachLine>
void AddPipelined(const char* text, LineTable& table, ForEachLine&& forEachLine) {
    constexpr size_t kSlotLead = 32, kTextLead = 32, kRing = 128;
    struct Pending {
        std::string_view line;
        uint64_t hash;
    };
    Pending ring[kRing];
    size_t came = 0;
    forEachLine([&](std::string_view line, uint64_t hash) {
        ring[came % kRing] = {line, hash};
        table.PrefetchSlot(hash);
        if (came >= kSlotLead) table.PrefetchText(text, ring[(came - kSlotLead) % kRing].hash);
        if (came >= kSlotLead + kTextLead) {
            const Pending& due = ring[(came - kSlotLead - kTextLead) % kRing];
            table.Add(text, due.line, due.hash);
        }
        ++came;
    });
    const size_t added = came > kSlotLead + kTextLead ? came - kSlotLead - kTextLead : 0;
    for (size_t i = added; i < came; ++i)
        table.Add(text, ring[i % kRing].line, ring[i % kRing].hash);
}

// Often enough that a stop is seen at once even while fresh memory is first touched (slow
// where pages are small).
constexpr size_t kTickLines = 1 << 12;

// Counts every line of text into one table, ticking with the bytes split.
void CountAll(std::string_view text, LineTable& table, const WorkTick& tick) {
    size_t lineCount = 0;
    const char* ticked = text.data();
    AddPipelined(text.data(), table, [&](const auto& add) {
        SplitLines(text, [&](std::string_view line) {
            if (++lineCount % kTickLines == 0 && tick) {
                tick(static_cast<uint64_t>(line.data() - ticked));
                ticked = line.data();
            }
            add(line, HashLine(line));
        });
    });
    if (tick) tick(static_cast<uint64_t>(text.data() + text.size() - ticked));
}

// A line of the text as the shares meet it once it is split: where it stands, its length
// and its hash, in 16 bytes. A line of kLongLength bytes or more keeps that mark, and its
// length is found again where it stands.
class SplitLine {
public:
    static constexpr uint64_t kLongLength = (uint64_t{1} << 24) - 1;

    SplitLine() = default;  // left as it is: every line is written before it is read
    SplitLine(uint64_t offset, uint64_t length, uint64_t hash)
        : place_(std::min(length, kLongLength) << 40 | offset), hash_(hash) {}
    uint64_t Hash() const { return hash_; }
    std::string_view In(std::string_view text) const {
        const uint64_t offset = place_ & kMaxTextBytes;
        uint64_t length = place_ >> 40;
        if (length == kLongLength)
            length = FindLineBreak(text.data(), offset, text.size()) - offset;
        return text.substr(offset, length);
    }

private:
    uint64_t place_;  // the offset in the low 40 bits, the length above
    uint64_t hash_;
};
static_assert(kMaxTextBytes == (uint64_t{1} << 40) - 1, "an offset fits 40 bits");

// Splits a part of text that starts where a line does into lines, hashed, from lines on;
// ticks with the part's bytes.
void SplitPart(std::string_view text, std::string_view part, SplitLine* lines,
               const WorkTick& tick) {
    size_t lineCount = 0;
    const char* ticked = part.data();
    SplitLines(part, [&](std::string_view line) {
        if (++lineCount % kTickLines == 0 && tick) {
            tick(static_cast<uint64_t>(line.data() - ticked));
            ticked = line.data();
        }
        *lines++ = SplitLine(static_cast<uint64_t>(line.data() - text.data()), line.size(),
                             HashLine(line));
    });
    if (tick) tick(static_cast<uint64_t>(part.data() + part.size() - ticked));
}

// Counts the split lines whose hash falls in this share, in the order they stand: each
// line's first occurrence is then the one that came first. Ticks nothing but now and then,
// so that a stop is seen.
void CountShare(std::string_view text, LineTable& table,
                const UninitializedLargeVector<SplitLine>& lines, uint64_t share, uint64_t shares,
                const WorkTick& tick) {
    size_t lineCount = 0;
    AddPipelined(text.data(), table, [&](const auto& add) {
        for (const SplitLine& line : lines) {
            if (++lineCount % kTickLines == 0 && tick) tick(0);
            if ((line.Hash() >> 32) % shares == share) add(line.In(text), line.Hash());
        }
    });
}

// How many threads count a large text: each part of the text is split and its lines
// hashed on a thread of its own, then each share counts the lines whose hash falls in it
// into a table of its own, so that no two threads write one place.
uint64_t CountingShares() {
    // One core left to the rank table, built meanwhile on a thread of its own.
    return std::clamp<size_t>(Cores() - 1, 2, 16);
}

// Counts text, which holds no NUL, into one table a share: the lines of each part are
// counted, then split and hashed into one array, which each share then walks for its own.
void CountInShares(std::string_view text, std::vector<std::unique_ptr<LineTable>>& tables,
                   const WorkTick& tick) {
    const uint64_t shares = tables.size();
    const std::vector<std::string_view> parts = CutAfterLineFeeds(text, shares);
    std::vector<size_t> first(parts.size() + 1, 0);  // of each part, its first line's number
    std::vector<std::function<void()>> tasks;
    for (size_t p = 0; p < parts.size(); ++p) {
        tasks.push_back([&, p] {
            size_t count = 0;
            SplitLines(parts[p], [&count](std::string_view) { ++count; });
            first[p + 1] = count;
        });
    }
    RunTasks(tasks);
    for (size_t p = 0; p < parts.size(); ++p) first[p + 1] += first[p];
    UninitializedLargeVector<SplitLine> lines(first.back());
    tasks.clear();
    for (size_t p = 0; p < parts.size(); ++p)
        tasks.push_back([&, p] { SplitPart(text, parts[p], lines.data() + first[p], tick); });
    RunTasks(tasks);
    tasks.clear();
    for (uint64_t share = 0; share < shares; ++share)
        tasks.push_back(
            [&, share] { CountShare(text, *tables[share], lines, share, shares, tick); });
    RunTasks(tasks);
}

}  // namespace

bool IsAscii(std::string_view line) {
    const char* p = line.data();
    size_t n = line.size();
    uint64_t high = 0;
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        high |= word;
    }
    for (; n > 0; ++p, --n) high |= static_cast<unsigned char>(*p);
    return (high & 0x8080808080808080ull) == 0;
}

DistinctLines CountDistinctLines(std::string_view text) {
    return CountDistinctLines(text, {}, Tuning{}.parallelCountBytes);
}

DistinctLines CountDistinctLines(std::string_view text, const WorkTick& tick,
                                 uint64_t parallelBytes, size_t lineEstimate) {
    return CatchingOutOfMemory([&] {
        // A split line keeps its offset in 40 bits, as the tables do.
        if (text.size() > kMaxTextBytes) ThrowOutOfResources();
        // Small inputs are not worth a second thread.
        const uint64_t shares = text.size() < parallelBytes ? 1 : CountingShares();
        // Tables grow when a file that mixes lone CRs and LFs has more lines.
        if (lineEstimate == 0) lineEstimate = EstimateLineCount(text);
        const size_t capacity = LineTable::CapacityFor(lineEstimate / shares + 16);
        if (capacity > std::numeric_limits<uint32_t>::max()) ThrowOutOfResources();
        // The tables in one block: freed once the records are out, it is taken again for
        // the sort's array, which holds 32 bytes a distinct line against the tables' 21 a
        // line: with room to grow to twice its size, so that more than two thirds of the
        // lines distinct need only the difference in fresh pages.
        const size_t blockBytes = shares * capacity * sizeof(LineTable::Slot);
        std::unique_ptr<LineTable::Slot, std::function<void(LineTable::Slot*)>> block(
            static_cast<LineTable::Slot*>(AllocateLargeWithRoom(blockBytes, 2 * blockBytes)),
            [blockBytes](LineTable::Slot* slots) { FreeLarge(slots, blockBytes); });
        if (block == nullptr) ThrowOutOfResources();
        std::vector<std::unique_ptr<LineTable>> tables;
        for (uint64_t share = 0; share < shares; ++share)
            tables.push_back(std::make_unique<LineTable>(block.get() + share * capacity, capacity));
        if (shares == 1) {
            CountAll(text, *tables[0], tick);
        } else {
            const std::string_view counted = TextBeforeNul(text);
            CountInShares(counted, tables, tick);
            // What follows a NUL is no line's, but the bar counts it too.
            if (tick && counted.size() < text.size()) tick(text.size() - counted.size());
        }

        size_t distinct = 0;
        for (const auto& table : tables) distinct += table->size();
        DistinctLines records;
        records.reserve(distinct);
        // Filled on this thread from the tables: brought in first, in slices, on the cores.
        if (shares > 1) BringInOnCores(records.data(), distinct * sizeof(DistinctLine));
        for (const auto& table : tables) table->AppendTo(records, tick);
        return records;
    });
}

}  // namespace dedup
