#pragma once
// The order of lines: the collation of the user's locale at secondary strength (letter
// case ignored, accents significant), lines decoded from the locale's character set;
// equal lines under the collation are then ordered by their raw bytes, so identical
// lines always stand together.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct UCollator;
struct UConverter;

namespace dedup {

// The locale whose collation sorts lines: LC_ALL, else LC_COLLATE, else LANG, else "C".
std::string UserCollationLocaleName();

struct CollationLocale {
    std::string icuLocale;  // "" for the root collation (C and POSIX)
    std::string charset;    // the locale's character set, "UTF-8" when none is known
};

// Splits a POSIX locale name ("ru_RU.CP1251@euro") into what ICU needs.
CollationLocale ParseLocaleName(std::string_view posixName);

class LineCollator {
public:
    // Opens the collator and decoder for the POSIX locale name. Throws EOutOfResources
    // "Unable to insert a line" when ICU cannot (it fails only when memory runs out; an
    // unknown locale falls back to the root collation, an unknown charset to UTF-8).
    explicit LineCollator(std::string_view posixLocaleName);
    ~LineCollator();
    LineCollator(const LineCollator&) = delete;
    LineCollator& operator=(const LineCollator&) = delete;

    // An independent copy for another thread: one LineCollator is never shared.
    std::unique_ptr<LineCollator> Clone() const;

    // <0, 0 or >0 as a sorts before, with or after b under the collation alone.
    int Compare(std::string_view a, std::string_view b);

    // The full line order: Compare, then raw bytes. Zero only for identical lines.
    int CompareLines(std::string_view a, std::string_view b);

    // Appends the collation sort key of line (no terminating zero byte; keys hold no
    // zero byte). Keys compare with memcmp, a shorter prefix first, like Compare.
    void AppendSortKey(std::string_view line, std::string& out);

    // True when pure-ASCII lines may be ordered by AsciiRanks instead of sort keys:
    // comparing the sequences of non-zero ranks of two such lines gives exactly the
    // order of Compare. Established at construction by checking ICU itself.
    bool HasAsciiFastPath() const { return asciiFastPath_; }

    // For each byte below 0x80, its dense collation rank (0: ignored by the collation).
    const std::array<uint8_t, 128>& AsciiRanks() const { return asciiRanks_; }

private:
    LineCollator() = default;
    std::u16string_view Decode(std::string_view line, std::u16string& buffer);
    void BuildAsciiFastPath();

    UCollator* collator_ = nullptr;
    UConverter* converter_ = nullptr;  // null for UTF-8, decoded directly
    std::u16string first_, second_;
    std::string keyBuffer_;
    std::array<uint8_t, 128> asciiRanks_{};
    bool asciiFastPath_ = false;
};

}  // namespace dedup
