#include "dedup/encoding/wide_decoder.h"

#include <cstring>

namespace dedup {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

constexpr size_t UnitSize(TextEncoding encoding) {
    return encoding == TextEncoding::Utf32Le || encoding == TextEncoding::Utf32Be ? 4 : 2;
}

template <TextEncoding kEncoding>
char32_t ReadUnit(const unsigned char* p) {
    switch (kEncoding) {
        case TextEncoding::Utf16Le: return p[0] | p[1] << 8;
        case TextEncoding::Utf16Be: return p[0] << 8 | p[1];
        case TextEncoding::Utf32Le:
            return p[0] | p[1] << 8 | p[2] << 16 | static_cast<char32_t>(p[3]) << 24;
        default: return static_cast<char32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
    }
}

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

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c < 0xE000; }

// Bits of four UTF-16 units (read little-endian from memory) that are clear when all four
// are below 0x80.
template <TextEncoding kEncoding>
constexpr uint64_t kNotAsciiMask = kEncoding == TextEncoding::Utf16Le ? 0xFF80FF80FF80FF80u
                                                                       : 0x80FF80FF80FF80FFu;

}  // namespace

// A unit as it comes: UTF-16 units pair their surrogates here, UTF-32 units are whole.
char* WideDecoder::Put(char32_t unit, char* out) {
    if (highSurrogate_ != 0) {
        if (IsLowSurrogate(unit)) {
            const char32_t c = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00);
            highSurrogate_ = 0;
            return PutUtf8(c, out);
        }
        highSurrogate_ = 0;
        out = PutUtf8(kReplacement, out);
    }
    if (UnitSize(encoding_) == 2 && IsHighSurrogate(unit)) {
        highSurrogate_ = unit;
        return out;
    }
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
            // Runs of ASCII, the bulk of most lists, four units at a time.
            while (highSurrogate_ == 0 && i + 8 <= size) {
                uint64_t units;
                std::memcpy(&units, in + i, 8);
                if ((units & kNotAsciiMask<kEncoding>) != 0) break;
                const int low = kEncoding == TextEncoding::Utf16Le ? 0 : 8;
                for (int k = 0; k < 4; ++k) *out++ = static_cast<char>(units >> (16 * k + low));
                i += 8;
            }
            if (i + kUnit > size) break;
        }
        out = Put(ReadUnit<kEncoding>(in + i), out);
        i += kUnit;
    }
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
        partialLength_ = 0;
        if (have < UnitSize(encoding_)) {
            partialLength_ = have;
            return 0;
        }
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
    if (highSurrogate_ != 0) out = PutUtf8(kReplacement, out);
    if (partialLength_ != 0) out = PutUtf8(kReplacement, out);
    highSurrogate_ = 0;
    partialLength_ = 0;
    return static_cast<size_t>(out - start);
}

}  // namespace dedup
