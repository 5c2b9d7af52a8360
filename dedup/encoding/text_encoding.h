#pragma once
// How a text file is encoded, as its byte-order mark says. A file without a mark is read
// as it is: bytes in the locale's character set.

#include <cstddef>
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

// True for UTF-16 and UTF-32, whose text is turned into UTF-8 as it is read.
inline bool IsWideEncoding(TextEncoding encoding) {
    return encoding != TextEncoding::Unmarked && encoding != TextEncoding::Utf8;
}

}  // namespace dedup
