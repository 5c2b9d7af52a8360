#include "dedup/encoding/text_encoding.h"

#include <cctype>
#include <string>

namespace dedup {

namespace {

constexpr std::string_view kUtf8Mark("\xEF\xBB\xBF", 3);
constexpr std::string_view kUtf16LeMark("\xFF\xFE", 2);
constexpr std::string_view kUtf16BeMark("\xFE\xFF", 2);
constexpr std::string_view kUtf32LeMark("\xFF\xFE\x00\x00", 4);
constexpr std::string_view kUtf32BeMark("\x00\x00\xFE\xFF", 4);

// The unit at, of the given bytes and byte order.
uint32_t UnitAt(const unsigned char* at, size_t unitBytes, bool bigEndian) {
    uint32_t unit = 0;
    for (size_t i = 0; i < unitBytes; ++i)
        unit |= static_cast<uint32_t>(at[bigEndian ? unitBytes - 1 - i : i]) << (8 * i);
    return unit;
}

// Unicode's control characters (Cc).
bool IsControl(uint32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Whether start reads as text in the wide encoding (see SniffUnmarkedWide).
bool ReadsAs(std::string_view start, bool whole, size_t unitBytes, bool bigEndian) {
    if (whole && start.size() % unitBytes != 0) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(start.data());
    const size_t units = start.size() / unitBytes;
    bool lineEnd = false;
    bool highWaiting = false;
    for (size_t i = 0; i < units; ++i) {
        const uint32_t unit = UnitAt(bytes + i * unitBytes, unitBytes, bigEndian);
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (unitBytes == 4 && (unit > 0x10FFFF || high || low)) return false;
        if (highWaiting != low) return false;  // a high one unpaired, or a low one alone
        highWaiting = high;
        if (unit == '\r' || unit == '\n') {
            lineEnd = true;
        } else if (unit == 0 || (IsControl(unit) && unit != '\t')) {
            return false;
        }
    }
    return lineEnd && (!highWaiting || !whole);
}

}  // namespace

TextEncoding SniffUnmarkedWide(std::string_view start, bool whole) {
    static constexpr TextEncoding kOrder[] = {TextEncoding::Utf32Le, TextEncoding::Utf32Be,
                                              TextEncoding::Utf16Le, TextEncoding::Utf16Be};
    for (TextEncoding encoding : kOrder) {
        const bool bigEndian =
            encoding == TextEncoding::Utf32Be || encoding == TextEncoding::Utf16Be;
        if (ReadsAs(start, whole, CodeUnitBytes(encoding), bigEndian)) return encoding;
    }
    return TextEncoding::Unmarked;
}

size_t CodeUnitBytes(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Utf16Le:
        case TextEncoding::Utf16Be:
            return 2;
        case TextEncoding::Utf32Le:
        case TextEncoding::Utf32Be:
            return 4;
        case TextEncoding::Unmarked:
        case TextEncoding::Utf8:
            break;
    }
    return 1;
}

size_t FindZeroUnit(std::string_view bytes, size_t unitBytes) {
    if (unitBytes == 1) return bytes.find('\0');
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t whole = bytes.size() - bytes.size() % unitBytes;
    for (size_t i = 0; i < whole; i += unitBytes) {
        unsigned char any = 0;
        for (size_t k = 0; k < unitBytes; ++k) any |= at[i + k];
        if (any == 0) return i;
    }
    return std::string_view::npos;
}

TextMark FindTextMark(std::string_view start) {
    // The longer marks first: UTF-32 LE's begins with UTF-16 LE's.
    static constexpr TextEncoding kOrder[] = {TextEncoding::Utf32Le, TextEncoding::Utf32Be,
                                              TextEncoding::Utf8, TextEncoding::Utf16Le,
                                              TextEncoding::Utf16Be};
    for (TextEncoding encoding : kOrder) {
        const std::string_view mark = MarkOf(encoding);
        if (start.substr(0, mark.size()) == mark) return {encoding, mark.size()};
    }
    return {};
}

TextEncoding WideEncodingNamed(std::string_view name) {
    std::string folded;
    for (const char c : name) {
        if (c != '-' && c != '_')
            folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (folded == "utf16le") return TextEncoding::Utf16Le;
    if (folded == "utf16be") return TextEncoding::Utf16Be;
    if (folded == "utf32le") return TextEncoding::Utf32Le;
    if (folded == "utf32be") return TextEncoding::Utf32Be;
    return TextEncoding::Unmarked;
}

std::string_view MarkOf(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Utf8:
            return kUtf8Mark;
        case TextEncoding::Utf16Le:
            return kUtf16LeMark;
        case TextEncoding::Utf16Be:
            return kUtf16BeMark;
        case TextEncoding::Utf32Le:
            return kUtf32LeMark;
        case TextEncoding::Utf32Be:
            return kUtf32BeMark;
        case TextEncoding::Unmarked:
            break;
    }
    return {};
}

}  // namespace dedup
