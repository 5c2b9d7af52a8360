#pragma once
// Turns UTF-8 into UTF-16 or UTF-32 for writing, the way WideDecoder reads it back.

#include <cstddef>
#include <string_view>

#include "dedup/encoding/text_encoding.h"

namespace dedup {

// The most bytes EncodeWide writes for size bytes of UTF-8: a code unit of four bytes for
// each byte at most.
constexpr size_t MaxWideOutput(size_t size) {
    return size * 4;
}

// Writes utf8 to out in encoding (one of the wide ones); a byte that begins no valid
// UTF-8 sequence becomes U+FFFD. Returns the bytes written.
size_t EncodeWide(std::string_view utf8, TextEncoding encoding, char* out);

}  // namespace dedup
