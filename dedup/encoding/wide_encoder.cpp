/*
 * Encodes UTF-8 as UTF-16 or UTF-32 in either byte order, with no state between calls, so a
 * character must not be split over two of them. The main loop widens blocks of ASCII, takes
 * two-byte sequences inline and leaves the rest to a checked reader that replaces malformed bytes
 * one at a time. Because a bad byte still moves it on by one, the loop always advances.
 */
#include "dedup/encoding/wide_encoder.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
        // E2 41 80 gives U+FFFD for E2 alone, so that the 41 is still read as A.
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        c = c << 6 | (byte(i + k) & 0x3F);
    }
    // least turns away overlong forms: E0 80 80 adds up to 0, below 0x800, and becomes three
    // U+FFFD as each byte is tried in turn.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
        ++i;
        return kReplacement;
    }
    i += length;
    return c;
}

template <TextEncoding kEncoding>
char* PutUnit(char32_t unit, char* out) {
    // For UTF-16 unit must be below 0x10000, as only its low 16 bits are written.
    switch (kEncoding) {
        case TextEncoding::Utf16Le:
            *out++ = static_cast<char>(unit & 0xFF);
            *out++ = static_cast<char>(unit >> 8);
            break;
        case TextEncoding::Utf16Be:
            *out++ = static_cast<char>(unit >> 8);
            *out++ = static_cast<char>(unit & 0xFF);
            break;
        case TextEncoding::Utf32Le:
            for (int shift = 0; shift < 32; shift += 8) *out++ = static_cast<char>(unit >> shift);
            break;
        default:
            for (int shift = 24; shift >= 0; shift -= 8) *out++ = static_cast<char>(unit >> shift);
            break;
    }
    return out;
}

// Widens the ASCII bytes at the start of utf8 to UTF-16 units while they come in whole
// blocks; returns how many bytes it took.
template <TextEncoding kEncoding>
size_t WidenAscii(std::string_view utf8, char* out) {
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= utf8.size(); i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(utf8.data() + i));
        // A set top bit means a byte that is not ASCII; the whole block is then left to the
        // caller.
        if (_mm_movemask_epi8(bytes) != 0) break;
        const __m128i zero = _mm_setzero_si128();
        // The zero byte goes after each character for little-endian and before it for big-endian:
        // 41 becomes 41 00 or 00 41.
        const bool little = kEncoding == TextEncoding::Utf16Le;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i),
                         little ? _mm_unpacklo_epi8(bytes, zero) : _mm_unpacklo_epi8(zero, bytes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16),
                         little ? _mm_unpackhi_epi8(bytes, zero) : _mm_unpackhi_epi8(zero, bytes));
    }
#endif
    return i;
}

template <TextEncoding kEncoding>
size_t Encode(std::string_view utf8, char* out) {
    constexpr bool kUtf16 =
        kEncoding == TextEncoding::Utf16Le || kEncoding == TextEncoding::Utf16Be;
    char* const start = out;
    for (size_t i = 0; i < utf8.size();) {
        if constexpr (kUtf16) {
            const size_t ascii = WidenAscii<kEncoding>(utf8.substr(i), out);
            i += ascii;
            out += 2 * ascii;
            if (i == utf8.size()) break;
        }
        // Two-byte sequences (Cyrillic, Greek, Latin with accents), checked inline.
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // From 0xC2 on, no two-byte form is overlong, so nothing more need be checked: D0 96 gives
        // 0x10 << 6 | 0x16 = 0x416.
        if (lead >= 0xC2 && lead < 0xE0 && i + 1 < utf8.size() &&
            (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
            out = PutUnit<kEncoding>((lead & 0x1F) << 6 | (utf8[i + 1] & 0x3F), out);
            i += 2;
            continue;
        }
        const char32_t c = NextCharacter(utf8, i);
        if (kUtf16 && c >= 0x10000) {
            // 0x1F600 less 0x10000 is 0xF600: its upper bits give D83D and its lower ten DE00.
            out = PutUnit<kEncoding>(0xD800 + ((c - 0x10000) >> 10), out);
            out = PutUnit<kEncoding>(0xDC00 + ((c - 0x10000) & 0x3FF), out);
        } else {
            out = PutUnit<kEncoding>(c, out);
        }
    }
    return static_cast<size_t>(out - start);
}

}  // namespace

// The caller must provide the room in out: at most 2 bytes for each byte of utf8 in UTF-16 and 4
// in UTF-32, as ASCII needs.
size_t EncodeWide(std::string_view utf8, TextEncoding encoding, char* out) {
    switch (encoding) {
        case TextEncoding::Utf16Le:
            return Encode<TextEncoding::Utf16Le>(utf8, out);
        case TextEncoding::Utf16Be:
            return Encode<TextEncoding::Utf16Be>(utf8, out);
        case TextEncoding::Utf32Le:
            return Encode<TextEncoding::Utf32Le>(utf8, out);
        default:
            return Encode<TextEncoding::Utf32Be>(utf8, out);
    }
}

}  // namespace dedup
