#pragma once
// The comparison text of a line when spacing is ignored: white space at both ends dropped,
// each inner run of it as one space (U+0020). White space is Unicode's White_Space set as
// the collation's character set reads the line: in UTF-8, among the line's valid sequences
// only (a byte that is not valid UTF-8 is never white space); in an 8-bit character set,
// the bytes that decode to it; in a multi-byte one (Shift JIS, GB18030), the characters
// the line decodes to, so that U+3000 is white space and a trail byte never is.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dedup/collation/line_collator.h"

namespace dedup {

class SpacingFolder {
public:
    // Learns from the collator whether lines read as UTF-8, an 8-bit or a multi-byte
    // character set; for a multi-byte one it keeps a copy of its own to decode with.
    explicit SpacingFolder(LineCollator& collator);
    ~SpacingFolder();

    // The comparison text of line: line itself when folding changes nothing, else out.
    std::string_view Fold(std::string_view line, std::string& out) const;

    // Whether Fold may be called from several threads at once, each with its own out.
    bool Shareable() const { return decoder_ == nullptr; }

private:
    // Bytes of the white space character at line[at], or 0.
    size_t SpaceAt(std::string_view line, size_t at) const;
    // Fold for a line of a multi-byte set, character by character as it decodes; nothing
    // when it cannot be decoded whole.
    std::optional<std::string_view> FoldDecoded(std::string_view line, std::string& out) const;

    bool utf8_ = true;
    // Multi-byte sets only. Fold is called from one thread at a time: the decoder and its
    // offsets are scratch.
    mutable std::unique_ptr<LineCollator> decoder_;
    mutable std::vector<int32_t> offsets_;
    std::array<bool, 256> spaceBytes_{};  // single bytes that are white space
};

}  // namespace dedup
