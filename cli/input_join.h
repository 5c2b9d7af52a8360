#pragma once
// Several inputs made one list for one output (nembrel-cli -o all.txt a.txt b.txt): their
// bytes one after the other, as they are, an input's last line ended when it was not, so
// that no two lines run together. Each input is read as a pass reads it alone
// (dedup::TextInput): its encoding is its mark's, else the one named, else the one its first
// KiB shows (dedup::SniffUnmarkedWide), and its text ends at its first U+0000 (a NUL byte,
// or a zero unit), whose place NulAt tells; the next input is still read. The first input
// with any bytes decides the encoding and keeps its byte-order mark; a later input's mark is
// dropped, and an input in another encoding is refused (a UTF-8 mark and none read alike
// here: both are bytes, collated as UTF-8 where they are valid). With a header, the first
// line of the first input that has one (any text before its U+0000, a mark aside) is the
// header, and every later input's first line is dropped.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "dedup/encoding/text_encoding.h"

namespace cli {

class InputJoiner {
public:
    using Sink = std::function<void(const char* bytes, size_t size)>;

    // unmarked: what an input without a mark is read as, when --encoding names it (a wide
    // encoding, or Unmarked for the bytes as they are: a character set); without it, the
    // encoding its first dedup::kEncodingSniffBytes show. sink gets the joined text in
    // pieces.
    InputJoiner(std::optional<dedup::TextEncoding> unmarked, bool header, Sink sink);

    // Starts the next input; name is what a message calls it.
    void Begin(const std::string& name);
    // The input's next bytes. Throws std::runtime_error "Cannot write <first> and <name>
    // into one output: <first> is UTF-8, <name> is UTF-16LE" ("... has no byte-order
    // mark" for bytes) for an input whose encoding differs from the first's. An input's
    // first dedup::kEncodingSniffBytes are held until they are all there, or it ends.
    void Add(const char* bytes, size_t size);
    // The input has ended. Throws as Add.
    void End();
    // True once the input has come to its U+0000: the rest of it need not be read.
    bool InputEnded() const { return stopped_; }

    // After End: where the input's text ended at a U+0000, as an offset in the input that
    // counts its mark (a hex viewer's); none when the text ran to the input's end.
    const std::optional<uint64_t>& NulAt() const { return nulAt_; }
    // After End, for an input of size bytes whose text ended at a U+0000: the bytes after
    // the U+0000, never read.
    uint64_t BytesAfterNul(uint64_t size) const;

    // Once an input has decided the encoding: its name ("UTF-16LE") when the joined text is
    // wide and has no mark, and --encoding named none. A pass over the joined text must be
    // told it: the pass's own look at the text's start would also see later inputs (a marked
    // one's control characters), and could read it as bytes. "" otherwise.
    std::string FoundEncodingName() const;

private:
    void FindEncoding(bool whole);
    void Feed(const char* bytes, size_t size);
    void FeedUnits(const char* bytes, size_t size);
    uint32_t UnitAt(const char* at) const;
    void PutUnit(uint32_t unit);
    void Put(const char* bytes, size_t size);

    const std::optional<dedup::TextEncoding> unmarked_;
    const bool header_;
    const Sink sink_;

    // The joined text.
    bool decided_ = false;  // the encoding is known
    dedup::TextEncoding encoding_ = dedup::TextEncoding::Unmarked;
    bool marked_ = false;         // the joined text begins with encoding_'s mark
    std::string firstName_;       // the input that decided it
    bool headerWritten_ = false;  // an input had a first line: the header

    // The input being read.
    std::string name_;
    std::string start_;  // its first bytes, until its encoding is known
    bool encodingFound_ = false;
    size_t unitSize_ = 1;
    bool bigEndian_ = false;
    char partial_[4] = {};
    size_t partialSize_ = 0;
    bool skippingLine_ = false;  // its first line, dropped under a header
    bool crInSkippedLine_ = false;
    bool stopped_ = false;     // at its U+0000
    bool wroteUnits_ = false;  // any of its text
    uint32_t lastUnit_ = 0;
    uint64_t unitsAt_ = 0;  // the input's offset of the next bytes FeedUnits gets
    std::optional<uint64_t> nulAt_;
};

}  // namespace cli
