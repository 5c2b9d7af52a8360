#include "dedup/encoding/wide_encoder.h"

#include <cstdint>

namespace dedup {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The character at text[i], moving i past it; U+FFFD, one byte on, for a byte that
// begins no valid sequence (overlong forms and surrogates included).
char32_t NextCharacter(std::string_view text, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length;
    char32_t c;
    char32_t least;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if (lead >= 0xC2 && lead < 0xE0) {
        length = 2, c = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        length = 3, c = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead < 0xF5) {
        length = 4, c = lead & 0x07, least = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    if (i + length > text.size()) {
        ++i;
        return kReplacement;
    }
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        c = c << 6 | (byte(i + k) & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
        ++i;
        return kReplacement;
    }
    i += length;
    return c;
}

void PutUnit(char32_t unit, TextEncoding encoding, std::string& out) {
    switch (encoding) {
        case TextEncoding::Utf16Le:
            out += static_cast<char>(unit & 0xFF);
            out += static_cast<char>(unit >> 8);
            break;
        case TextEncoding::Utf16Be:
            out += static_cast<char>(unit >> 8);
            out += static_cast<char>(unit & 0xFF);
            break;
        case TextEncoding::Utf32Le:
            for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>(unit >> shift);
            break;
        default:
            for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(unit >> shift);
            break;
    }
}

}  // namespace

void AppendWide(std::string_view utf8, TextEncoding encoding, std::string& out) {
    const bool utf16 = encoding == TextEncoding::Utf16Le || encoding == TextEncoding::Utf16Be;
    out.reserve(out.size() + utf8.size() * (utf16 ? 2 : 4));
    for (size_t i = 0; i < utf8.size();) {
        const char32_t c = NextCharacter(utf8, i);
        if (utf16 && c >= 0x10000) {
            PutUnit(0xD800 + ((c - 0x10000) >> 10), encoding, out);
            PutUnit(0xDC00 + ((c - 0x10000) & 0x3FF), encoding, out);
        } else {
            PutUnit(c, encoding, out);
        }
    }
}

}  // namespace dedup
