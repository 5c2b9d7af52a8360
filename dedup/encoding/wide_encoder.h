#pragma once
// Turns UTF-8 into UTF-16 or UTF-32 for writing, the way WideDecoder reads it back.

#include <string>
#include <string_view>

#include "dedup/encoding/text_encoding.h"

namespace dedup {

// Appends utf8 to out in encoding (one of the wide ones); a byte that begins no valid
// UTF-8 sequence becomes U+FFFD.
void AppendWide(std::string_view utf8, TextEncoding encoding, std::string& out);

}  // namespace dedup
