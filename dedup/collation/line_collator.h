#pragma once
// The order of lines: the collation of the user's locale at secondary strength (letter
// case ignored, accents significant), lines decoded from the locale's character set;
// equal lines under the collation are then ordered by their raw bytes, so identical
// lines always stand together. The collation is the platform's (line_collator_posix.cpp:
// ICU; line_collator_windows.cpp: the system's own).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dedup/collation/collation_locale.h"
#include "dedup/collation/collation_ranks.h"

namespace dedup {

class LineCollator {
public:
    // Opens the collator and decoder for the POSIX locale name. Throws EOutOfResources
    // "Unable to insert a line" when the collation service cannot (it fails only when
    // memory runs out; an unknown locale falls back to the root collation, an unknown
    // charset to UTF-8).
    explicit LineCollator(std::string_view posixLocaleName);
    ~LineCollator();
    LineCollator(const LineCollator&) = delete;
    LineCollator& operator=(const LineCollator&) = delete;

    // An independent copy for another thread: one LineCollator is never shared.
    std::unique_ptr<LineCollator> Clone() const;

    // <0, 0 or >0 as a sorts before, with or after b under the collation alone, reading
    // whole lines (on Windows, whose collation counts in 32 bits, lines beyond 2^31 - 1
    // UTF-16 units by their first 2^31 - 1). Under a UTF-8
    // locale a line that is not valid UTF-8 is read in the legacy code page of the
    // locale's language (LegacyCodePage; on Windows the system's ANSI code page) where
    // there is one. Bytes that are no character of the charset (bad UTF-8 otherwise,
    // bytes a code page leaves unassigned) collate as U+FFFD.
    int Compare(std::string_view a, std::string_view b);

    // The full line order: Compare, then raw bytes. Zero only for identical lines.
    int CompareLines(std::string_view a, std::string_view b);

    // Appends the collation sort key of line (no terminating zero byte; keys hold no
    // zero byte). Keys compare with memcmp, a shorter prefix first, like Compare; a line
    // longer than kMaxCollatedBytes gets the key of its first kMaxCollatedBytes, which
    // decides nothing: such lines are compared whole.
    void AppendSortKey(std::string_view line, std::string& out);

    // The text of line as the collation reads it (of its first kMaxCollatedBytes).
    std::u16string Decoded(std::string_view line) { return std::u16string(Decode(line, first_)); }

    // True when lines are read in a multi-byte character set other than UTF-8 (Shift JIS,
    // GB18030, Big5, EUC-JP), where a byte alone says nothing of the character it is part of.
    bool ReadsMultiByte() const;

    // The text of line as a multi-byte character set reads it (ReadsMultiByte), whole, with
    // the offset in line of the character each unit comes from (a character of two units
    // has its offset twice). Nothing when the set cannot tell (a line of 2^30 bytes or more).
    std::optional<std::u16string_view> DecodedWithOffsets(std::string_view line,
                                                          std::vector<int32_t>& offsets);

    // True when pure-ASCII lines may be ordered by AsciiRanks instead of sort keys:
    // comparing the sequences of non-zero ranks of two such lines gives exactly the
    // order of Compare. Established at construction by checking the collation itself.
    bool HasAsciiFastPath() const { return asciiFastPath_; }

    // For each byte below 0x80, its dense collation rank (0: ignored by the collation).
    const std::array<uint8_t, 128>& AsciiRanks() const { return asciiRanks_; }

    // The characters whose lines may be ordered without sort keys (see CollationRanks), or
    // null when the locale or the platform allows none. Built on first use, once per locale and
    // process (it costs the sort keys of every pair of characters); afterwards shared by the
    // clones. When the ASCII fast path holds, the ranks cover every ASCII character a line can
    // hold.
    const CollationRanks* Ranks();

private:
    struct Shared;    // what all collators of the locale share (line_collator_shared.h)
    struct Platform;  // the collation service and its decoder
    LineCollator() = default;
    // Joins the collators of the locale named key, making their Shared on first use: fill
    // sets the platform's part, then the ASCII fast path is checked.
    void JoinLocale(const std::string& key, const std::function<void(Shared&)>& fill);
    // The platform's halves of Clone, Ranks and Compare: a collator with a copy of its own
    // service and decoder, and nothing else yet; its rank table (null for none); the
    // collation of two decoded texts.
    std::unique_ptr<LineCollator> WithPlatformCopy() const;
    std::unique_ptr<const CollationRanks> ReadRanks();
    int CompareDecoded(std::u16string_view a, std::u16string_view b);
    // The line's text for the collation, of its first limit bytes.
    std::u16string_view Decode(std::string_view line, std::u16string& buffer,
                               size_t limit = kMaxCollatedBytes);
    // Compare for lines of which one is longer than kMaxCollatedBytes: read in place
    // where the platform allows, whatever their length.
    int CompareLong(std::string_view a, std::string_view b);
    void BuildAsciiFastPath();
    // ranks, or null when the ASCII fast path holds and they leave an ASCII character out:
    // the merge of the ASCII and ranked lines compares ranks, so both must give one order.
    std::unique_ptr<const CollationRanks> CoveringAscii(
        std::unique_ptr<const CollationRanks> ranks) const;
    // Sets AsciiRanks from the collation's order of the characters of alphabet (bytes below
    // 0x80) and checks them against sort keys on every string of up to two of them. True
    // when they give the collation's order; otherwise the ranks are cleared.
    bool RankAsciiAlphabet(const std::vector<char>& alphabet);

    std::unique_ptr<Platform> platform_;  // never null
    std::shared_ptr<Shared> shared_;
    std::u16string first_, second_;
    std::string keyBuffer_;
    std::array<uint8_t, 128> asciiRanks_{};
    bool asciiFastPath_ = false;
};

}  // namespace dedup
