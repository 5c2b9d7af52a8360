/*
 * Works out by slow, direct means the bytes that a sort-and-deduplicate run should write.
 * ExpectedOutput looks for a byte-order mark, takes it off, turns UTF-16 or UTF-32 into UTF-8 and
 * hands the text to SortedOutput, which splits, sorts and drops repeats; the result is encoded
 * back behind the same mark. Text without a mark goes to SortedOutput as it stands, under the
 * caller's locale.
 */
#include "reference_model.h"

#include <algorithm>
#include <map>
#include <memory>

#include "dedup/collation/line_collator.h"
#include "dedup/pass_options.h"

namespace dedup::reference {

std::vector<std::string> SplitLines(std::string_view buffer) {
    std::vector<std::string> lines;
    size_t i = 0;
    // A NUL ends the text even when more bytes follow. A final break adds no empty line after it:
    // "b\n" is one line, "b\n\n" two.
    while (i < buffer.size() && buffer[i] != '\0') {
        std::string line;
        while (i < buffer.size() && buffer[i] != '\r' && buffer[i] != '\n' && buffer[i] != '\0') {
            line += buffer[i++];
        }
        lines.push_back(line);
        // CR is tried before LF, so CR LF is one break but LF CR is two: "b\n\ra" gives "b", ""
        // and "a".
        if (i < buffer.size() && buffer[i] == '\r') ++i;
        if (i < buffer.size() && buffer[i] == '\n') ++i;
    }
    return lines;
}

namespace {

struct Mark {
    std::string_view bytes;
    int unit;  // bytes a code unit: 1 (UTF-8), 2 or 4
    bool bigEndian;
};

// Longest first: UTF-32 LE's mark begins with UTF-16 LE's.
const Mark kMarks[] = {{std::string_view("\xFF\xFE\0\0", 4), 4, false},
                       {std::string_view("\0\0\xFE\xFF", 4), 4, true},
                       {"\xEF\xBB\xBF", 1, false},
                       {"\xFF\xFE", 2, false},
                       {"\xFE\xFF", 2, true}};

void PutUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
        return;
    }
    const int length = c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    // The shift leaves the lead byte's length bits in the low byte: 0xC0, 0xE0 or 0xF0. U+00E9 has
    // length 2, so it becomes 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
    out += static_cast<char>((0xF00 >> length) | (c >> (6 * (length - 1))));
    for (int k = length - 2; k >= 0; --k) out += static_cast<char>(0x80 | (c >> (6 * k) & 0x3F));
}

// UTF-16 or UTF-32 to UTF-8, one code unit at a time; what is no character is U+FFFD.
std::string Decode(std::string_view wide, const Mark& mark) {
    std::vector<char32_t> units;
    size_t i = 0;
    // Takes whole units only; bytes left over at the end become a single U+FFFD below.
    for (; i + mark.unit <= wide.size(); i += mark.unit) {
        char32_t unit = 0;
        for (int k = 0; k < mark.unit; ++k) {
            const char32_t byte = static_cast<unsigned char>(wide[i + k]);
            unit |= byte << (8 * (mark.bigEndian ? mark.unit - 1 - k : k));
        }
        units.push_back(unit);
    }
    std::string out;
    for (size_t k = 0; k < units.size(); ++k) {
        char32_t c = units[k];
        const bool high = c >= 0xD800 && c < 0xDC00;
        // Only UTF-16 joins surrogates: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600, and
        // ++k skips the low half. A lone half, or a surrogate in UTF-32, falls to the next branch.
        if (mark.unit == 2 && high && k + 1 < units.size() && units[k + 1] >= 0xDC00 &&
            units[k + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++k] - 0xDC00);
        } else if ((c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) {
            c = 0xFFFD;
        }
        PutUtf8(c, out);
    }
    if (i < wide.size()) PutUtf8(0xFFFD, out);
    return out;
}

// UTF-8 (valid: what Decode made) to the mark's encoding.
std::string Encode(std::string_view utf8, const Mark& mark) {
    std::string out;
    const auto put = [&](char32_t unit) {
        for (int k = 0; k < mark.unit; ++k) {
            const int shift = 8 * (mark.bigEndian ? mark.unit - 1 - k : k);
            out += static_cast<char>(unit >> shift);
        }
    };
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char lead = utf8[i];
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The mask strips the length bits from the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3
        // and 4.
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) c = c << 6 | (utf8[i + k] & 0x3F);
        i += length;
        if (mark.unit == 2 && c >= 0x10000) {
            put(0xD800 + ((c - 0x10000) >> 10));
            put(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            put(c);
        }
    }
    return out;
}

std::string SortedOutput(std::string_view buffer, const std::string& locale,
                         bool dropWithOriginal) {
    const std::string lineEnd = LineEndOf(buffer);
    std::vector<std::string> lines = SplitLines(buffer);
    // Kept between calls, so a locale's collator is built once and used again.
    static std::map<std::string, std::unique_ptr<LineCollator>> collators;
    auto& slot = collators[locale];
    if (!slot) slot = std::make_unique<LineCollator>(locale);
    LineCollator& collator = *slot;
    std::sort(lines.begin(), lines.end(), [&](const std::string& a, const std::string& b) {
        return collator.CompareLines(a, b) < 0;
    });
    std::string output;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        // Looks at neighbours only, so it relies on the sort putting identical lines side by side.
        // From a, a, b this writes a and b, or b alone with dropWithOriginal.
        const bool repeatsBefore = i > 0 && lines[i - 1] == lines[i];
        const bool repeatsAfter = i + 1 < lines.size() && lines[i + 1] == lines[i];
        if (repeatsBefore || (dropWithOriginal && repeatsAfter)) continue;
        output += lines[i] + lineEnd;
    }
    return output;
}

}  // namespace

std::string LineEndOf(std::string_view text) {
    for (size_t i = 0; i < text.size() && text[i] != '\0'; ++i) {
        if (text[i] == '\n') return "\n";
        if (text[i] == '\r') return i + 1 < text.size() && text[i + 1] == '\n' ? "\r\n" : "\r";
    }
    return SystemLineEnd();
}

std::string ExpectedOutput(std::string_view buffer, const char* locale, bool dropWithOriginal) {
    for (const Mark& mark : kMarks) {
        // substr stops at the buffer's end, so a buffer shorter than the mark just fails to match.
        if (buffer.substr(0, mark.bytes.size()) != mark.bytes) continue;
        // Marked text is Unicode, whatever the locale's own character set.
        const std::string text(buffer.substr(mark.bytes.size()));
        const std::string unicode = WithUtf8Charset(locale);
        if (mark.unit == 1)
            return std::string(mark.bytes) + SortedOutput(text, unicode, dropWithOriginal);
        // Splitting has to follow decoding, because a zero byte inside a wide unit would pass for
        // the closing NUL. Line ends are added before Encode, which widens them too.
        return std::string(mark.bytes) +
               Encode(SortedOutput(Decode(text, mark), unicode, dropWithOriginal), mark);
    }
    return SortedOutput(buffer, locale, dropWithOriginal);
}

}  // namespace dedup::reference
