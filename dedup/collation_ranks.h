#pragma once
// Collation ranks of single characters, read from ICU for one locale and proven against
// ICU's sort keys. A line whose characters all have ranks ("covered") is ordered exactly
// as ICU orders it at secondary strength by comparing the sequence of its primary ranks
// (letters, case folded), then the sequence of its secondary ranks (accents), each a
// shorter sequence first. A character's ranks are its collation elements, so letters
// with accents (two elements) and expansions (German ß as "ss") are covered too.
//
// No ranks, so that their lines keep ICU's own comparison: what ICU reads in context (one
// character of each contraction or prefix rule, such as the "a" of Danish "aa"; combining
// marks; Thai and Lao vowels written before their consonant), characters outside the table's
// range (which holds the two-byte range of UTF-8, Latin and Greek extended, general
// punctuation and currency), unassigned ones, and every character when the locale's
// settings make the order depend on more than the characters one by one (punctuation
// shifted, French backwards accents, numeric digits, a case level). Scripts that the
// locale reorders (Cyrillic first in Russian) rank in their reordered place.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

struct UCollator;

namespace dedup {

// Lines longer than this are collated by their first so many bytes (then by all their
// bytes): ICU counts in 32-bit lengths, and a sort key grows with the line.
inline constexpr size_t kMaxCollatedBytes = size_t{1} << 26;

class CollationRanks {
public:
    // For an 8-bit character set, the character of each byte (U+FFFD for none).
    using ByteTable = std::array<char16_t, 256>;

    // Reads the ranks from collator (at secondary strength) for lines in UTF-8, or in the
    // 8-bit set of bytes when it is given. Returns null when the locale leaves no
    // character ranks. Throws std::bad_alloc.
    static std::unique_ptr<const CollationRanks> Build(const UCollator* collator,
                                                       const ByteTable* bytes);

    // True when every character of line has ranks; bad UTF-8 never has.
    bool Covers(std::string_view line) const;

    // For covered lines: packs the primary ranks of line from byte position from, as many
    // whole characters' ranks as fit, into prefix (first rank in the highest bits, unused
    // slots 0), so that prefixes compare as the sequences do; returns the byte position
    // where it stopped. A line whose position is its end holds no more ranks.
    uint32_t PackPrimaries(std::string_view line, uint32_t from, uint64_t& prefix) const;

    // The last slot of a prefix: zero when the packing stopped early.
    uint64_t LastSlotMask() const { return lastSlotMask_; }

    // For covered lines: <0, 0 or >0 as a collates before, with or after b (primary
    // ranks, then secondary ranks), and the same for the secondary ranks alone.
    int Compare(std::string_view a, std::string_view b) const;
    int CompareSecondaries(std::string_view a, std::string_view b) const;

private:
    // A character's ranks: one collation element held here, or several in expansions_.
    struct Entry {
        uint16_t value;     // single: primary rank; expansion: index into expansions_
        uint8_t secondary;  // single: secondary rank; expansion: number of elements
        uint8_t form;       // kNone, kSingle, or kExpansion + number of primary ranks
    };
    static constexpr uint8_t kNone = 0, kSingle = 1, kExpansion = 2;
    static constexpr char32_t kTableEnd = 0x2100;
    class Reader;

    CollationRanks() = default;
    char32_t Next(std::string_view line, size_t& i) const;
    const Entry& EntryOf(char32_t c) const { return entries_[c < kTableEnd ? c : kTableEnd]; }
    std::vector<uint16_t> RankSequence(std::u16string_view text) const;

    std::vector<Entry> entries_;        // by code point, one more for all beyond
    std::vector<uint32_t> expansions_;  // primary rank << 8 | secondary rank
    bool utf8_ = true;
    ByteTable bytes_{};
    int bits_ = 16, slots_ = 4;
    uint64_t lastSlotMask_ = 0;
};

}  // namespace dedup
