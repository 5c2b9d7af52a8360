#pragma once
// Turns UTF-16 or UTF-32 text, in either byte order, into UTF-8, piece by piece: a code
// unit or a surrogate pair split between two pieces is joined again. What is no character
// (an unpaired surrogate, a UTF-32 unit above U+10FFFF or in the surrogate range, the odd
// bytes left at the end) becomes U+FFFD; U+0000 becomes a zero byte, which ends the text
// for the line splitter as in any other file.

#include <cstddef>
#include <cstdint>

#include "dedup/encoding/text_encoding.h"

namespace dedup {

class WideDecoder {
public:
    // encoding is one of the wide ones (IsWideEncoding).
    explicit WideDecoder(TextEncoding encoding) : encoding_(encoding) {}

    // The most bytes that Decode of size bytes, or Finish, writes.
    static constexpr size_t MaxOutput(size_t size) { return size / 2 * 3 + 8; }

    // Decodes the next size bytes of the text into out (room for MaxOutput(size) bytes);
    // returns the bytes written.
    size_t Decode(const char* in, size_t size, char* out);

    // The text has ended: what is left of a unit, and a high surrogate still waiting for
    // its pair, each become U+FFFD. Returns the bytes written (room for MaxOutput(0)).
    // The decoder is then ready for a new text.
    size_t Finish(char* out);

private:
    template <TextEncoding kEncoding>
    size_t DecodeUnits(const unsigned char* in, size_t size, char* out);
    char* Put(char32_t unit, char* out);

    const TextEncoding encoding_;
    unsigned char partial_[4] = {};
    size_t partialLength_ = 0;
    char32_t highSurrogate_ = 0;  // 0 when none waits
};

}  // namespace dedup
