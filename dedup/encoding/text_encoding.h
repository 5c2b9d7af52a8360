#pragma once
// How a text file is encoded, as its byte-order mark says. A file without a mark is read
// as it is: bytes in the locale's character set.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dedup {

enum class TextEncoding {
    Unmarked,  // no mark: the bytes as they are
    Utf8,      // EF BB BF
    Utf16Le,   // FF FE
    Utf16Be,   // FE FF
    Utf32Le,   // FF FE 00 00
    Utf32Be,   // 00 00 FE FF
};

struct TextMark {
    TextEncoding encoding = TextEncoding::Unmarked;
    size_t length = 0;  // the mark's bytes, 0 without one
};

// The mark that start (a file's first bytes, at least four when the file has them)
// begins with. FF FE 00 00 is UTF-32 LE, never UTF-16 LE text that starts with U+0000.
TextMark FindTextMark(std::string_view start);

// The bytes of the encoding's mark ("" for Unmarked).
std::string_view MarkOf(TextEncoding encoding);

// The wide encoding a name gives ("UTF-16LE", "utf-16be", "utf32le"; case, hyphens and
// underscores aside), else Unmarked.
TextEncoding WideEncodingNamed(std::string_view name);

// The bytes a text editor looks at to tell unmarked UTF-16 or UTF-32 from bytes.
inline constexpr size_t kEncodingSniffBytes = 1024;

// The wide encoding that a text without a mark is in, as its first bytes show it: start
// (the file's first kEncodingSniffBytes, or the whole file when shorter: whole says so),
// read in that encoding, is whole code units, holds at least one CR or LF, and holds no
// U+0000, no unpaired surrogate (a high one cut off at the end of a part aside) and no
// control character but tab, CR and LF. Any script passes: Cyrillic's UTF-16 units are
// "xx 04", not zero bytes. UTF-32 is tried before UTF-16, little-endian before big.
// Unmarked when none fits: the text is then its bytes. Text without a zero byte never
// fits (a line end in a wide encoding holds one).
TextEncoding SniffUnmarkedWide(std::string_view start, bool whole);

// The bytes of one code unit: 2 for UTF-16, 4 for UTF-32, 1 for the others.
size_t CodeUnitBytes(TextEncoding encoding);

// The offset of the first code unit of zeros among the whole units of bytes (units
// counted from bytes' start), or npos when there is none.
size_t FindZeroUnit(std::string_view bytes, size_t unitBytes);

// True for UTF-16 and UTF-32, whose text is turned into UTF-8 as it is read.
inline bool IsWideEncoding(TextEncoding encoding) {
    return encoding != TextEncoding::Unmarked && encoding != TextEncoding::Utf8;
}

}  // namespace dedup
