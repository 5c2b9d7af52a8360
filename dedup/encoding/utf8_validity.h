#pragma once
// Whether bytes are well-formed UTF-8: the byte sequences of the Unicode standard's table,
// so no overlong forms, no surrogates, nothing beyond U+10FFFF, no sequence cut short
// (what ICU reads without a substitute). Runs of ASCII go eight bytes at a time: lines of
// gigabytes are checked each time they are compared. Never fails.

#include <string_view>

namespace dedup {

bool IsWellFormedUtf8(std::string_view text);

}  // namespace dedup
