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

}  // namespace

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
        if (c != '-' && c != '_') folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (folded == "utf16le") return TextEncoding::Utf16Le;
    if (folded == "utf16be") return TextEncoding::Utf16Be;
    if (folded == "utf32le") return TextEncoding::Utf32Le;
    if (folded == "utf32be") return TextEncoding::Utf32Be;
    return TextEncoding::Unmarked;
}

std::string_view MarkOf(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Utf8: return kUtf8Mark;
        case TextEncoding::Utf16Le: return kUtf16LeMark;
        case TextEncoding::Utf16Be: return kUtf16BeMark;
        case TextEncoding::Utf32Le: return kUtf32LeMark;
        case TextEncoding::Utf32Be: return kUtf32BeMark;
        case TextEncoding::Unmarked: break;
    }
    return {};
}

}  // namespace dedup
