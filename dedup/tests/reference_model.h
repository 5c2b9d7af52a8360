#pragma once
// A plain model of what the pass must write, for checking the fast code against: a
// byte-by-byte splitter and a sort by LineCollator::CompareLines alone.

#include <string>
#include <string_view>
#include <vector>

namespace dedup::reference {

// The lines of buffer by the splitting rules, scanned one byte at a time.
std::vector<std::string> SplitLines(std::string_view buffer);

// The line end the pass writes for text by default: its first CR LF, LF or lone CR before
// any NUL, scanned one byte at a time; the system's when it has none.
std::string LineEndOf(std::string_view text);

// The bytes the pass must write for buffer in the given locale; a buffer that begins with
// a byte-order mark is decoded here, sorted as UTF-8 and encoded back.
std::string ExpectedOutput(std::string_view buffer, const char* locale, bool dropWithOriginal);

}  // namespace dedup::reference
