/*
 * Walks the text once, skipping eight ASCII bytes at a time where it can and otherwise judging one
 * sequence from its lead byte. The lead fixes the length and the range of the second byte, and the
 * two together rule out overlong forms, surrogates and values past the last code point.
 */
#include "dedup/encoding/utf8_validity.h"

#include <cstdint>
#include <cstring>

namespace dedup {

bool IsWellFormedUtf8(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        uint64_t word;
        if (i + 8 <= n && (std::memcpy(&word, s + i, 8), (word & 0x8080808080808080ull) == 0)) {
            i += 8;
            continue;
        }
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The length of the sequence c starts, and the range of its second byte.
        size_t length = 3;
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c == 0xE0) {
            low = 0xA0;
        } else if (c == 0xED) {
            high = 0x9F;
        } else if (c >= 0xE1 && c <= 0xEF) {
        } else if (c == 0xF0) {
            length = 4;
            low = 0x90;
        } else if (c >= 0xF1 && c <= 0xF3) {
            length = 4;
        } else if (c == 0xF4) {
            length = 4;
            high = 0x8F;
        } else {
            return false;
        }
        // The length is checked first, so that s[i + 1] is within the text. ED A0 80, which would
        // be U+D800, fails here because high is 0x9F.
        if (n - i < length || s[i + 1] < low || s[i + 1] > high) return false;
        for (size_t k = 2; k < length; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

}  // namespace dedup
