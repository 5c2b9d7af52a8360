#include "line_sorter.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "exceptions.h"

namespace dedup {

namespace {

// A line in a sort: the first 8 bytes of its key packed big-endian, so that most
// comparisons are one integer comparison, and what it takes to compare the rest.
struct SortEntry {
    uint64_t prefix;
    uint32_t line;   // index into the distinct lines
    uint32_t extra;  // ASCII group: byte position after the prefix; key group: key number
};

int CompareBytes(std::string_view a, std::string_view b) {
    const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    if (c != 0) return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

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

class LineSorter {
public:
    LineSorter(std::string_view text, const std::vector<DistinctLine>& lines,
               LineCollator& collator)
        : text_(text), lines_(lines), collator_(collator), ranks_(collator.AsciiRanks()) {}

    std::vector<uint32_t> Sort() {
        std::vector<uint32_t> asciiLines, otherLines;
        const bool fastPath = collator_.HasAsciiFastPath();
        for (uint32_t i = 0; i < lines_.size(); ++i) {
            (fastPath && IsAscii(Line(i)) ? asciiLines : otherLines).push_back(i);
        }

        std::vector<SortEntry> ascii, other;
        std::exception_ptr otherFailure;
        auto sortOther = [&, keyCollator = collator_.Clone()]() {
            try {
                other = SortByKeys(otherLines, *keyCollator);
            } catch (...) {
                otherFailure = std::current_exception();
            }
        };
        std::thread worker;
        try {
            worker = std::thread(std::ref(sortOther));
        } catch (const std::system_error&) {
            sortOther();  // no thread to be had: do it here
        }
        try {
            ascii = SortByRanks(asciiLines);
        } catch (...) {
            if (worker.joinable()) worker.join();
            throw;
        }
        if (worker.joinable()) worker.join();
        if (otherFailure) std::rethrow_exception(otherFailure);
        return Merge(ascii, other);
    }

private:
    std::string_view Line(uint32_t i) const {
        return {text_.data() + lines_[i].offset, lines_[i].length};
    }

    // ---- pure-ASCII lines, ordered by rank sequences ----

    // Packs up to 8 ranks from line[from...]; returns where it stopped.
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
        prefix <<= 8 * (8 - packed);
        return i;
    }

    bool RankLess(const SortEntry& a, const SortEntry& b) const {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        const std::string_view x = Line(a.line), y = Line(b.line);
        uint32_t i = a.extra, j = b.extra;
        for (;;) {
            while (i < x.size() && ranks_[static_cast<unsigned char>(x[i])] == 0) ++i;
            while (j < y.size() && ranks_[static_cast<unsigned char>(y[j])] == 0) ++j;
            if (i == x.size() || j == y.size()) {
                if (i != x.size() || j != y.size()) return i == x.size();
                return CompareBytes(x, y) < 0;
            }
            const uint8_t r = ranks_[static_cast<unsigned char>(x[i])];
            const uint8_t s = ranks_[static_cast<unsigned char>(y[j])];
            if (r != s) return r < s;
            ++i;
            ++j;
        }
    }

    std::vector<SortEntry> SortByRanks(const std::vector<uint32_t>& group) const {
        std::vector<SortEntry> entries(group.size());
        for (size_t k = 0; k < group.size(); ++k) {
            entries[k].line = group[k];
            entries[k].extra = PackRanks(Line(group[k]), 0, entries[k].prefix);
        }
        std::sort(entries.begin(), entries.end(),
                  [this](const SortEntry& a, const SortEntry& b) { return RankLess(a, b); });
        return entries;
    }

    // ---- all other lines, ordered by ICU sort keys ----

    std::vector<SortEntry> SortByKeys(const std::vector<uint32_t>& group, LineCollator& collator) {
        std::vector<SortEntry> entries(group.size());
        keyEnds_.resize(group.size());
        for (size_t k = 0; k < group.size(); ++k) {
            const size_t start = keys_.size();
            collator.AppendSortKey(Line(group[k]), keys_);
            keyEnds_[k] = keys_.size();
            uint64_t prefix = 0;
            for (size_t b = 0; b < 8; ++b) {
                prefix = prefix << 8 |
                         (start + b < keys_.size() ? static_cast<unsigned char>(keys_[start + b]) : 0);
            }
            entries[k] = {prefix, group[k], static_cast<uint32_t>(k)};
        }
        std::sort(entries.begin(), entries.end(),
                  [this](const SortEntry& a, const SortEntry& b) { return KeyLess(a, b); });
        return entries;
    }

    std::string_view Key(uint32_t k) const {
        const size_t start = k == 0 ? 0 : keyEnds_[k - 1];
        return std::string_view(keys_).substr(start, keyEnds_[k] - start);
    }

    bool KeyLess(const SortEntry& a, const SortEntry& b) const {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        const int byKey = CompareBytes(Key(a.extra), Key(b.extra));
        if (byKey != 0) return byKey < 0;
        return CompareBytes(Line(a.line), Line(b.line)) < 0;
    }

    // ---- the two groups together ----

    // Galloping merge: the groups are usually of very different sizes, and lines of
    // one script cluster, so each line of the smaller group costs a few comparisons.
    std::vector<uint32_t> Merge(const std::vector<SortEntry>& ascii,
                                const std::vector<SortEntry>& other) {
        std::vector<uint32_t> order;
        order.reserve(ascii.size() + other.size());
        size_t from = 0;
        auto asciiBefore = [&](size_t a, const SortEntry& o) {
            return collator_.CompareLines(Line(ascii[a].line), Line(o.line)) < 0;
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
            for (; from < low; ++from) order.push_back(ascii[from].line);
            order.push_back(o.line);
        }
        for (; from < ascii.size(); ++from) order.push_back(ascii[from].line);
        return order;
    }

    std::string_view text_;
    const std::vector<DistinctLine>& lines_;
    LineCollator& collator_;
    const std::array<uint8_t, 128>& ranks_;
    std::string keys_;
    std::vector<size_t> keyEnds_;
};

}  // namespace

std::vector<uint32_t> SortDistinctLines(std::string_view text,
                                        const std::vector<DistinctLine>& lines,
                                        LineCollator& collator) {
    try {
        return LineSorter(text, lines, collator).Sort();
    } catch (const std::bad_alloc&) {
        throw EOutOfResources("Unable to insert a line");
    } catch (const std::length_error&) {
        throw EOutOfResources("Unable to insert a line");
    }
}

}  // namespace dedup
