#pragma once
// Several inputs made one list for one output (nembrel-cli -o all.txt a.txt b.txt): their
// bytes one after the other, as they are, an input's last line ended when it was not, so
// that no two lines run together. The first input with any bytes decides the encoding and
// keeps its byte-order mark; a later input's mark is dropped, and an input in another
// encoding is refused (a UTF-8 mark and none read alike here: both are bytes, collated as
// UTF-8 where they are valid). With a header, the first line of the first input that has
// one (any text before its U+0000, a mark aside) is the header, and every later input's
// first line is dropped.
// An input ends at its first U+0000 (a NUL byte, or unit), as a pass reads it, so the next
// one is still read.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "dedup/encoding/text_encoding.h"

namespace cli {

class InputJoiner {
public:
    using Sink = std::function<void(const char* bytes, size_t size)>;

    // unmarked: what an input without a mark is read as (a wide encoding that
    // --encoding names; Unmarked for bytes). sink gets the joined text in pieces.
    InputJoiner(dedup::TextEncoding unmarked, bool header, Sink sink);

    // Starts the next input; name is what a message calls it.
    void Begin(const std::string& name);
    // The input's next bytes. Throws std::runtime_error "Cannot write <first> and <name>
    // into one output: <first> is UTF-8, <name> is UTF-16LE" ("... has no byte-order
    // mark" for bytes) for an input whose encoding differs from the first's.
    void Add(const char* bytes, size_t size);
    // The input has ended.
    void End();
    // True once the input has come to its U+0000: the rest of it need not be read.
    bool InputEnded() const { return stopped_; }

private:
    void FindMark();
    void Feed(const char* bytes, size_t size);
    void FeedUnits(const char* bytes, size_t size);
    uint32_t UnitAt(const char* at) const;
    void PutUnit(uint32_t unit);
    void Put(const char* bytes, size_t size);

    const dedup::TextEncoding unmarked_;
    const bool header_;
    const Sink sink_;

    // The joined text.
    bool decided_ = false;  // the encoding is known
    dedup::TextEncoding encoding_ = dedup::TextEncoding::Unmarked;
    std::string firstName_;       // the input that decided it
    bool headerWritten_ = false;  // an input had a first line: the header

    // The input being read.
    std::string name_;
    std::string start_;  // its first bytes, until the mark is known
    bool markFound_ = false;
    size_t unitSize_ = 1;
    bool bigEndian_ = false;
    char partial_[4] = {};
    size_t partialSize_ = 0;
    bool skippingLine_ = false;  // its first line, dropped under a header
    bool crInSkippedLine_ = false;
    bool stopped_ = false;     // at its U+0000
    bool wroteUnits_ = false;  // any of its text
    uint32_t lastUnit_ = 0;
};

}  // namespace cli
