#pragma once
// The comparison text of a line when spacing is ignored: white space at both ends dropped,
// each inner run of it as one space (U+0020). White space is Unicode's White_Space set as
// the collation's character set reads the line: in UTF-8, among the line's valid sequences
// only (a byte that is not valid UTF-8 is never white space); in an 8-bit character set,
// the bytes that decode to it.

#include <array>
#include <string>
#include <string_view>

#include "dedup/collation/line_collator.h"

namespace dedup {

class SpacingFolder {
public:
    // Learns from the collator whether lines read as UTF-8 or as an 8-bit character set.
    explicit SpacingFolder(LineCollator& collator);

    // The comparison text of line: line itself when folding changes nothing, else out.
    std::string_view Fold(std::string_view line, std::string& out) const;

private:
    // Bytes of the white space character at line[at], or 0.
    size_t SpaceAt(std::string_view line, size_t at) const;

    bool utf8_ = true;
    std::array<bool, 256> spaceBytes_{};  // single bytes that are white space
};

}  // namespace dedup
