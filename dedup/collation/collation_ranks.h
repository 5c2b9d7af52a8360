#pragma once
// Collation ranks of single characters, read from the platform's collation for one locale
// and proven against its sort keys. A line whose characters all have ranks ("covered") is
// ordered exactly as the collation orders it at secondary strength by comparing the
// sequence of its primary ranks (letters, case folded), then the sequence of its secondary
// ranks (accents), each a shorter sequence first. A character's ranks are its collation
// elements in order, so letters with accents (two elements) and expansions (German ß as
// "ss", æ as "ae", "…" as three full stops) are covered too.
//
// The rule that lets the sorter cut a line's ranks into 64-bit prefixes: the primary ranks
// of a line are one sequence, each character giving the primary ranks of all its elements
// in order. PackPrimaries hands out exactly the next slots of that sequence, cutting inside
// a character where a slot boundary falls, and pads with zeros only after the sequence has
// ended. So prefixes packed from the same place in two lines compare as the sequences do,
// and a prefix whose last slot is zero holds the end of its line. Make checks this rule
// for every character with ranks, at every place a slot boundary can fall in it, and
// proves the table on the sorter's own comparison against the collation's sort keys: each
// character alone, doubled, beside a Latin and a Cyrillic letter, each expanding character
// and its elements written out as letters at every offset from a slot boundary, and random
// strings longer than two prefixes. A character that fails any of it loses its ranks.
//
// Special characters (the hyphens and apostrophes of the Windows word sort) have no ranks at
// either level: the collation holds them apart and weighs them only after the rest of the
// line. Lines equal at both levels are then ordered by the sequences of their special
// characters, each by how many primary elements stand before it (in the direction the
// collation says) and then by its own weight, a shorter sequence first. A line holding a
// special character is covered only up to kMaxSpecialLineBytes, where the count of elements
// before it is sure to fit what the collation counts in.
//
// No ranks, so that their lines keep the collation's own comparison: what the collation
// reads in context (one character of each contraction or prefix rule, such as the "a" of
// Danish "aa"; combining marks; Thai and Lao vowels written before their consonant),
// characters outside the table's range (which holds the two-byte range of UTF-8, Latin and
// Greek extended, general punctuation and currency), unassigned ones, characters of more
// than four elements, and every character when the locale's settings make the order depend
// on more than the characters one by one (punctuation shifted, French backwards accents,
// numeric digits, a case level). Scripts that the locale reorders (Cyrillic first in
// Russian) rank in their reordered place.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dedup {

// Lines longer than this have no ranks and no sort key worth making (a key grows with
// its line): they are compared whole, each time (LineCollator::Compare).
inline constexpr size_t kMaxCollatedBytes = size_t{1} << 26;

class CollationRanks {
public:
    // For an 8-bit character set, the character of each byte (U+FFFD for none).
    using ByteTable = std::array<char16_t, 256>;
    // The table covers characters below this code point at most.
    static constexpr char32_t kTableEnd = 0x2100;
    // At most so many collation elements per character; characters of more have no ranks.
    static constexpr size_t kMaxElements = 4;

    // The weights of one collation element at the two levels (0: none), as the platform's
    // collation orders them.
    struct Weights {
        uint32_t primary;
        uint32_t secondary;
    };
    // The special characters of a collation: each one's weight by code point below
    // kTableEnd (0 for an ordinary character), and whether one with more primary elements
    // before it sorts first (the Windows word sort's keys count down from the line's start).
    struct Specials {
        std::vector<uint32_t> weights;
        bool moreBeforeFirst = false;
    };
    // The longest line with a special character that the table covers.
    static constexpr size_t kMaxSpecialLineBytes = 4096;
    // The platform's sort key of text at secondary strength, compared bytewise; false when
    // the collation fails.
    using SortKeyOf = std::function<bool(std::u16string_view text, std::string& key)>;

    // The table for the characters marked in candidate (by code point below kTableEnd),
    // each with the collation elements the platform gives it (reordered scripts already
    // in their place), for lines in UTF-8, or in the 8-bit set of bytes when it is given;
    // with specials, the candidates that are special characters (no elements) too.
    // The platform leaves out what it reads in context (the header's list). Checks the
    // packing rule and proves the table against sortKey, dropping each character that
    // fails. Returns null when no character keeps ranks or the proof keeps failing.
    // Throws std::bad_alloc.
    static std::unique_ptr<const CollationRanks> Make(
        std::vector<bool> candidate, const std::vector<std::vector<Weights>>& elements,
        const SortKeyOf& sortKey, const ByteTable* bytes, const Specials* specials = nullptr);

    // True when every character of line has ranks; bad UTF-8 never has.
    bool Covers(std::string_view line) const;

    // For covered lines: packs the next primary ranks of line into prefix (first rank in
    // the highest bits, slots after the end of the ranks 0), from the cursor from: 0 at the
    // start of a line, else what the previous call returned. Returns the cursor after the
    // last rank packed, which is line.size() exactly when the line holds no more primary
    // ranks; a cursor inside an expansion carries how many of its elements were packed.
    uint32_t PackPrimaries(std::string_view line, uint32_t from, uint64_t& prefix) const;

    // The byte position in its line that a cursor of PackPrimaries stands at or in.
    static uint32_t CursorByte(uint32_t cursor) { return cursor & kCursorByteMask; }

    // The last slot of a prefix: zero when the line's primary ranks ended in the prefix.
    uint64_t LastSlotMask() const { return lastSlotMask_; }

    // For covered lines: <0, 0 or >0 as a collates before, with or after b (primary
    // ranks, then secondary ranks, then special characters), and the same for what follows
    // the primary ranks alone.
    int Compare(std::string_view a, std::string_view b) const;
    int CompareBeyondPrimaries(std::string_view a, std::string_view b) const;

private:
    // A character's ranks: one collation element held here, or several in expansions_.
    struct Entry {
        uint16_t value;     // single: primary rank; expansion: index into expansions_
        uint8_t secondary;  // single: secondary rank; expansion: number of elements
        uint8_t form;       // kNone, kSingle or kExpansion
    };
    // kSpecial: a special character, value its dense rank among them.
    static constexpr uint8_t kNone = 0, kSingle = 1, kExpansion = 2, kSpecial = 3;
    // A cursor: the byte position of a character, and above it how many of the
    // character's elements are packed already.
    static constexpr int kCursorElementShift = 27;
    static constexpr uint32_t kCursorByteMask = (uint32_t{1} << kCursorElementShift) - 1;
    static_assert(kMaxCollatedBytes <= kCursorByteMask, "a covered line's positions fit");
    static_assert(kMaxElements <= (uint32_t{1} << (32 - kCursorElementShift)),
                  "an expansion's element count fits");
    class Reader;

    CollationRanks() = default;
    // The table for the characters marked in candidate, each with its elements (by code
    // point below kTableEnd): weights replaced by their dense ranks. Null when there are
    // too many weights for the ranks' widths.
    static std::unique_ptr<CollationRanks> FromElements(
        std::vector<bool> candidate, const std::vector<std::vector<Weights>>& elements,
        const Specials* specials);
    // The special characters of covered lines in order, each against the other's.
    int CompareSpecials(std::string_view a, std::string_view b) const;
    // How many primary elements the entry gives.
    int PrimaryCount(const Entry& entry) const;
    // The checks of the header's rule and the proof against sortKey, dropping each
    // character that fails; false when the collation fails or failures persist.
    bool Prove(const SortKeyOf& sortKey);
    // Lines that put every character, and every expanding one at every offset from a slot
    // boundary, beside its neighbours in the order.
    std::vector<std::u16string> Samples() const;
    // Lines that hold the special characters at every place a count of elements can make
    // a difference, and random lines of a few letters and them.
    void AddSpecialSamples(const std::vector<char16_t>& covered, char16_t filler,
                           std::vector<std::u16string>& samples) const;
    // Drops the characters of samples whose order by ranks differs from their order by
    // sortKey; returns how many were dropped, or -1 when the collation fails.
    int DropMisordered(const std::vector<std::u16string>& samples, const SortKeyOf& sortKey);
    char32_t Next(std::string_view line, size_t& i) const;
    const Entry& EntryOf(char32_t c) const { return entries_[c < kTableEnd ? c : kTableEnd]; }
    void SetSlots(size_t primaryRanks);
    void Drop(char32_t c) { entries_[c] = Entry{0, 0, kNone}; }
    // The sorter's comparison: packed prefixes from the start until they differ or the
    // lines end, then secondary ranks.
    int CompareByPrefixes(std::string_view a, std::string_view b) const;
    // The characters whose lines break the packing rule (the header's), each tried at
    // every offset from a slot boundary between runs of filler, in UTF-8.
    std::vector<char32_t> PackedWrong(char32_t filler) const;
    // A character with one primary rank and no more elements: 'a' where it has ranks.
    char32_t Filler() const;
    // For each primary rank, a character of that one rank alone (0 for none).
    std::vector<char16_t> LetterOfRank() const;
    static std::string Utf8(std::u16string_view text);

    std::vector<Entry> entries_;        // by code point, one more for all beyond
    std::vector<uint32_t> expansions_;  // primary rank << 8 | secondary rank
    bool utf8_ = true;                  // false: lines in the 8-bit set of bytes_
    ByteTable bytes_{};
    int bits_ = 16, slots_ = 4;
    bool hasSpecials_ = false;
    bool moreBeforeFirst_ = false;
    uint64_t lastSlotMask_ = 0;
};

}  // namespace dedup
