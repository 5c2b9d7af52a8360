/*
 * Decodes UTF-16 and UTF-32 in pieces, keeping between calls only an incomplete unit and a high
 * surrogate that waits for its pair. Decode first completes the unit left over, then hands the
 * rest to the loop for its encoding. That loop has fast paths for ASCII and for the basic plane,
 * and leaves surrogates and larger values to Put, which holds the pairing and replacement rules.
 * Finish must follow the last piece, or what still waits is lost.
 */
#include "dedup/encoding/wide_decoder.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dedup {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

constexpr size_t UnitSize(TextEncoding encoding) {
    return encoding == TextEncoding::Utf32Le || encoding == TextEncoding::Utf32Be ? 4 : 2;
}

template <TextEncoding kEncoding>
char32_t ReadUnit(const unsigned char* p) {
    switch (kEncoding) {
        case TextEncoding::Utf16Le:
            return p[0] | p[1] << 8;
        case TextEncoding::Utf16Be:
            return p[0] << 8 | p[1];
        case TextEncoding::Utf32Le:
            // The top byte is cast before its shift: as an int, a byte of 0x80 or more shifted by
            // 24 would not fit.
            return p[0] | p[1] << 8 | p[2] << 16 | static_cast<char32_t>(p[3]) << 24;
        default:
            return static_cast<char32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
    }
}

// Expects a code point already checked, and writes 1 to 4 bytes: 0x20AC gives E2 82 AC.
char* PutUtf8(char32_t c, char* out) {
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | c >> 6);
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | c >> 12);
        *out++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | c >> 18);
        *out++ = static_cast<char>(0x80 | (c >> 12 & 0x3F));
        *out++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

bool IsHighSurrogate(char32_t c) {
    return c >= 0xD800 && c < 0xDC00;
}
bool IsLowSurrogate(char32_t c) {
    return c >= 0xDC00 && c < 0xE000;
}

// Writes the UTF-16 units below 0x80 at the start of in as bytes, while they come in
// whole blocks; returns how many units it took.
template <TextEncoding kEncoding>
size_t NarrowAscii(const unsigned char* in, size_t size, char* out) {
    size_t units = 0;
#if defined(__SSE2__)
    // The bits that no unit below 0x80 has set.
    const __m128i notAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
    for (; (units + 16) * 2 <= size; units += 16) {
        __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + units * 2));
        __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + units * 2 + 16));
        // Swaps each unit's bytes, since the lanes are read as little-endian.
        if constexpr (kEncoding == TextEncoding::Utf16Be) {
            first = _mm_or_si128(_mm_slli_epi16(first, 8), _mm_srli_epi16(first, 8));
            second = _mm_or_si128(_mm_slli_epi16(second, 8), _mm_srli_epi16(second, 8));
        }
        const __m128i high = _mm_and_si128(_mm_or_si128(first, second), notAscii);
        // One unit of 0x80 or more among the 16 stops the blocks; the loop below then takes the
        // units before it.
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + units), _mm_packus_epi16(first, second));
    }
#endif
    const int low = kEncoding == TextEncoding::Utf16Le ? 0 : 1;
    for (; (units + 1) * 2 <= size; ++units) {
        const unsigned char* unit = in + units * 2;
        if (unit[1 - low] != 0 || unit[low] >= 0x80) break;
        out[units] = static_cast<char>(unit[low]);
    }
    return units;
}

}  // namespace

// A unit as it comes: UTF-16 units pair their surrogates here, UTF-32 units are whole.
char* WideDecoder::Put(char32_t unit, char* out) {
    if (highSurrogate_ != 0) {
        if (IsLowSurrogate(unit)) {
            // D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            const char32_t c = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00);
            highSurrogate_ = 0;
            return PutUtf8(c, out);
        }
        // The waiting surrogate has no pair. It is replaced, and unit is still handled below, so
        // one call may write two characters.
        highSurrogate_ = 0;
        out = PutUtf8(kReplacement, out);
    }
    if (UnitSize(encoding_) == 2 && IsHighSurrogate(unit)) {
        highSurrogate_ = unit;
        return out;
    }
    // For UTF-16 only a lone low surrogate can be caught here; the high ones have returned above.
    if (IsHighSurrogate(unit) || IsLowSurrogate(unit) || unit > 0x10FFFF) unit = kReplacement;
    return PutUtf8(unit, out);
}

template <TextEncoding kEncoding>
size_t WideDecoder::DecodeUnits(const unsigned char* in, size_t size, char* out) {
    constexpr size_t kUnit = UnitSize(kEncoding);
    char* const start = out;
    size_t i = 0;
    while (i + kUnit <= size) {
        if constexpr (kUnit == 2) {
            // Runs of ASCII, the bulk of most lists, many units at a time.
            if (highSurrogate_ == 0) {
                // Not while a surrogate waits: its replacement must be written before any ASCII
                // that follows.
                const size_t ascii = NarrowAscii<kEncoding>(in + i, size - i, out);
                i += ascii * 2;
                out += ascii;
            }
            if (i + kUnit > size) break;
        }
        // Characters of the basic plane outside the surrogates (Cyrillic, Greek, CJK) go
        // straight out, one after the other; the rest through Put.
        while (highSurrogate_ == 0 && i + kUnit <= size) {
            const char32_t c = ReadUnit<kEncoding>(in + i);
            // Left to Put below, after which UTF-16 tries the ASCII run again.
            if (c < 0x80) break;
            if (c < 0x800) {
                *out++ = static_cast<char>(0xC0 | c >> 6);
                *out++ = static_cast<char>(0x80 | (c & 0x3F));
            } else if (c < 0xD800 || (c >= 0xE000 && c < 0x10000)) {
                *out++ = static_cast<char>(0xE0 | c >> 12);
                *out++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
                *out++ = static_cast<char>(0x80 | (c & 0x3F));
            } else {
                break;
            }
            i += kUnit;
        }
        if (i + kUnit > size) break;
        out = Put(ReadUnit<kEncoding>(in + i), out);
        i += kUnit;
    }
    // Fewer bytes than a unit remain; they wait for the next piece.
    std::memcpy(partial_, in + i, size - i);
    partialLength_ = size - i;
    return static_cast<size_t>(out - start);
}

size_t WideDecoder::Decode(const char* in, size_t size, char* out) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(in);
    size_t written = 0;
    if (partialLength_ != 0) {
        // Complete the unit the last piece began.
        const size_t take = std::min(UnitSize(encoding_) - partialLength_, size);
        std::memcpy(partial_ + partialLength_, bytes, take);
        const size_t have = partialLength_ + take;
        bytes += take;
        size -= take;
        // Cleared before the nested call, which would otherwise take the finished unit for more of
        // an unfinished one.
        partialLength_ = 0;
        // A piece may be shorter than what the unit lacks: a single byte of a UTF-32 unit just
        // adds to those held.
        if (have < UnitSize(encoding_)) {
            partialLength_ = have;
            return 0;
        }
        // A copy, since DecodeUnits has partial_ as the target of its own memcpy.
        unsigned char unit[4];
        std::memcpy(unit, partial_, have);
        written = Decode(reinterpret_cast<const char*>(unit), have, out);
    }
    switch (encoding_) {
        case TextEncoding::Utf16Le:
            return written + DecodeUnits<TextEncoding::Utf16Le>(bytes, size, out + written);
        case TextEncoding::Utf16Be:
            return written + DecodeUnits<TextEncoding::Utf16Be>(bytes, size, out + written);
        case TextEncoding::Utf32Le:
            return written + DecodeUnits<TextEncoding::Utf32Le>(bytes, size, out + written);
        default:
            return written + DecodeUnits<TextEncoding::Utf32Be>(bytes, size, out + written);
    }
}

size_t WideDecoder::Finish(char* out) {
    char* const start = out;
    // The surrogate came before the odd bytes, so its replacement goes first; with both, 6 bytes
    // are written.
    if (highSurrogate_ != 0) out = PutUtf8(kReplacement, out);
    if (partialLength_ != 0) out = PutUtf8(kReplacement, out);
    highSurrogate_ = 0;
    partialLength_ = 0;
    return static_cast<size_t>(out - start);
}

}  // namespace dedup
