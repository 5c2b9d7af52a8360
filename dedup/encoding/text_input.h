#pragma once
// A file's text as the pass reads it: in UTF-8 when the file's byte-order mark says UTF-16
// or UTF-32 (decoded piece by piece as it is read), or when a file without a mark reads as
// one of them (SniffUnmarkedWide), else its bytes as they are; the mark itself is never part
// of the text. The text ends at its first NUL (U+0000 in wide text): nothing after it is
// read, and NulAt tells where it stood.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dedup/encoding/text_encoding.h"
#include "dedup/encoding/wide_decoder.h"
#include "dedup/files/input_file.h"
#include "dedup/work_tick.h"

namespace dedup {

class TextInput {
public:
    // Reads the mark at the start of file (opened, at its start), and for wide text the
    // first piece. Text without a mark is in unmarked when it is given (a wide encoding, or
    // Unmarked for the bytes as they are: a character set the caller named); else in the
    // wide encoding its first bytes show (SniffUnmarkedWide), else the bytes as they are.
    // Throws as InputFile::Read, and EOutOfResources "Unable to insert a line" when memory
    // runs out.
    explicit TextInput(InputFile& file, std::optional<TextEncoding> unmarked = std::nullopt);
    TextInput(const TextInput&) = delete;
    TextInput& operator=(const TextInput&) = delete;

    TextEncoding Encoding() const { return mark_.encoding; }
    // True when the file begins with the encoding's mark.
    bool HasMark() const { return mark_.length != 0; }

    // Once reading has come to a NUL (a zero code unit in wide text) before the file's
    // end: its offset in the file. The text ended there; the file's FileBytesAfterNul bytes
    // after it are not read.
    const std::optional<uint64_t>& NulAt() const { return nulAt_; }
    uint64_t FileBytesAfterNul() const;

    // The text's size in bytes: exact for text read as it is (what the file held when it
    // was opened, less the mark), and for wide text once it has been read to its end;
    // before that an estimate from what has been decoded so far, better as reading goes on.
    uint64_t Size() const;
    bool SizeIsExact() const { return !IsWideEncoding(mark_.encoding) || decodedSize_ != 0; }

    // The memory held for decoding (0 for text read as it is).
    size_t BufferBytes() const { return raw_.capacity() + decoded_.capacity(); }

    // Reads up to size bytes of the text; returns how many, 0 at its end. As
    // InputFile::Read otherwise.
    size_t Read(char* into, size_t size, const WorkTick& waiting = {});

    // Maps the file (InputFile::Map) when the text is its bytes as they are; a hold on the
    // mapping when it is mapped (ReadInPlace may then read), else null.
    std::shared_ptr<const void> MapFile();

    // Once MapFile() is true: as Read, without copying; up to size bytes of the text where
    // they stand in the file's mapping (valid while it stays), the text read so
    // far just before them; empty at its end.
    std::string_view ReadInPlace(size_t size);

    // Goes back to the start of the text, to read it again.
    void Rewind();

    // The text's first line end among what has been read: "\r\n", "\n" or "\r" (a CR
    // the text ends with counts as a lone one); "" when none has been read. Once the text
    // has been read to its end, its first line end before any NUL, "" for a text with none.
    std::string_view FirstLineEnd() const;

private:
    void ReadStart();
    // Read without looking for the line end.
    size_t ReadText(char* into, size_t size, const WorkTick& waiting);
    // Reads and decodes the next piece of a wide file into decoded_; false at its end.
    bool DecodePiece(const WorkTick& waiting);
    // Decodes raw_ (the file's bytes from rawRead_ on) onto decoded_, up to a zero unit.
    void DecodeRaw();
    // Cuts the unmarked text bytes (that stood at the file's offset) at a NUL; returns the
    // bytes before it.
    size_t CutAtNul(const char* bytes, size_t size, uint64_t offset);
    // Looks for the first line end in text handed out, until it is found.
    void FindLineEnd(const char* text, size_t size);

    InputFile& file_;
    const std::optional<TextEncoding> unmarked_;
    TextMark mark_;
    uint64_t size_ = 0;         // text read as it is: exact; wide text: the file's bytes
    uint64_t rawRead_ = 0;      // wide text: the file's bytes decoded since the start
    uint64_t made_ = 0;         // and the bytes of UTF-8 they made
    uint64_t decodedSize_ = 0;  // wide text read to its end: its size in UTF-8 (+1)
    std::unique_ptr<WideDecoder> decoder_;  // wide text only
    std::string raw_;                       // the file's bytes of the piece being decoded
    std::string decoded_;                   // text read from the file, not yet handed out
    size_t handedOut_ = 0;                  // of decoded_
    bool ended_ = false;                    // the file is read to its end, or to a NUL
    uint64_t filePosition_ = 0;             // bytes read from the file
    std::optional<uint64_t> nulAt_;
    std::string_view firstLineEnd_;  // "" until found
    bool crLast_ = false;            // the text handed out so far ends in its first CR
};

}  // namespace dedup
