#pragma once
// Where a text read as a stream ends, for a copy that need not go on past it: standard
// input from a device (/dev/zero) would otherwise be copied until the disk is full. The
// text ends at its first NUL, a zero code unit in the encoding its start shows, as the
// pass reads it (TextInput): a byte-order mark's, else the one the caller named, else
// the wide encoding its first bytes show (SniffUnmarkedWide), else bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "dedup/encoding/text_encoding.h"

namespace dedup {

class TextEnd {
public:
    // unmarked: as TextInput's (nothing: told from the text's first bytes).
    explicit TextEnd(std::optional<TextEncoding> unmarked = std::nullopt) : unmarked_(unmarked) {}

    // Takes the stream's next bytes; true once the text has ended within what it has taken,
    // so that no more need be read. The first kEncodingSniffBytes are held until the
    // encoding is known (call Finish at the stream's end).
    bool Take(const char* bytes, size_t size);
    // The stream has ended; true when the text ended in it.
    bool Finish();

    bool Ended() const { return ended_; }

private:
    bool Decide(bool whole);
    bool Scan(const char* bytes, size_t size);

    const std::optional<TextEncoding> unmarked_;
    std::string start_;  // the first bytes, until the encoding is known
    bool decided_ = false;
    size_t unitBytes_ = 1;
    size_t unitOffset_ = 0;       // bytes of the current unit taken so far
    unsigned char unitBits_ = 0;  // their bits or-ed together
    bool ended_ = false;
};

}  // namespace dedup
