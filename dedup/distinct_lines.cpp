#include "distinct_lines.h"

#include <cstring>
#include <limits>
#include <new>

#include "exceptions.h"
#include "large_allocation.h"
#include "line_hash.h"
#include "line_splitter.h"

namespace dedup {

namespace {

[[noreturn]] void OutOfResources() { throw EOutOfResources("Unable to insert a line"); }

// Open addressing over slots of (hash tag << 32 | record index + 1); 0 marks a free
// slot. The tag spares most comparisons with the text, which is a cache miss away.
class LineTable {
public:
    explicit LineTable(size_t expectedLines) { Allocate(CapacityFor(expectedLines)); }
    ~LineTable() { FreeLarge(slots_, capacity_ * sizeof(uint64_t)); }
    LineTable(const LineTable&) = delete;
    LineTable& operator=(const LineTable&) = delete;

    void Prefetch(uint64_t hash) const { __builtin_prefetch(&slots_[hash & mask_]); }

    void Add(const char* text, std::string_view line, uint64_t hash,
             std::vector<DistinctLine>& records) {
        const uint64_t tag = hash >> 32;
        for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
            const uint64_t slot = slots_[i];
            if (slot == 0) {
                if (line.size() > std::numeric_limits<uint32_t>::max()) OutOfResources();
                if (records.size() >= std::numeric_limits<uint32_t>::max()) OutOfResources();
                records.push_back({static_cast<uint64_t>(line.data() - text),
                                   static_cast<uint32_t>(line.size()), 1});
                slots_[i] = tag << 32 | records.size();
                if (records.size() * 10 > capacity_ * 6) Grow(text, records);
                return;
            }
            if ((slot >> 32) != tag) continue;
            DistinctLine& record = records[(slot & 0xffffffffu) - 1];
            if (record.length == line.size() &&
                std::memcmp(text + record.offset, line.data(), line.size()) == 0) {
                if (record.count == std::numeric_limits<uint32_t>::max()) OutOfResources();
                ++record.count;
                return;
            }
        }
    }

private:
    static size_t CapacityFor(size_t lines) {
        size_t capacity = 1024;
        while (capacity < lines + lines / 2) capacity *= 2;
        return capacity;
    }

    void Allocate(size_t capacity) {
        slots_ = static_cast<uint64_t*>(AllocateLarge(capacity * sizeof(uint64_t)));
        if (slots_ == nullptr) OutOfResources();
        capacity_ = capacity;
        mask_ = capacity - 1;
    }

    void Grow(const char* text, const std::vector<DistinctLine>& records) {
        uint64_t* old = slots_;
        const size_t oldCapacity = capacity_;
        Allocate(capacity_ * 2);
        for (size_t r = 0; r < records.size(); ++r) {
            const uint64_t hash = HashLine({text + records[r].offset, records[r].length});
            size_t i = hash & mask_;
            while (slots_[i] != 0) i = (i + 1) & mask_;
            slots_[i] = (hash >> 32) << 32 | (r + 1);
        }
        FreeLarge(old, oldCapacity * sizeof(uint64_t));
    }

    uint64_t* slots_ = nullptr;
    size_t capacity_ = 0;
    size_t mask_ = 0;
};

}  // namespace

std::vector<DistinctLine> CountDistinctLines(std::string_view text) {
    try {
        // A guess from a typical list line of about 16 bytes; the table grows if needed.
        const size_t expectedLines = text.size() / 32 + 16;
        std::vector<DistinctLine> records;
        records.reserve(expectedLines);
        LineTable table(expectedLines);

        // Lines go in small batches: hash a batch and prefetch its slots, then insert,
        // so that the cache misses of one batch overlap.
        constexpr size_t kBatch = 16;
        std::string_view batch[kBatch];
        uint64_t hashes[kBatch];
        size_t filled = 0;
        auto flush = [&] {
            for (size_t i = 0; i < filled; ++i) table.Add(text.data(), batch[i], hashes[i], records);
            filled = 0;
        };
        SplitLines(text, [&](std::string_view line) {
            batch[filled] = line;
            hashes[filled] = HashLine(line);
            table.Prefetch(hashes[filled]);
            if (++filled == kBatch) flush();
        });
        flush();
        return records;
    } catch (const std::bad_alloc&) {
        OutOfResources();
    } catch (const std::length_error&) {
        OutOfResources();
    }
}

}  // namespace dedup
