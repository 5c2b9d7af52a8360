#pragma once
// The output's lines in the input's encoding: the same byte-order mark first (when it had one), then each
// line and its CR LF in UTF-16 or UTF-32 code units when the input was so; else the bytes
// as they are.

#include <memory>
#include <string>
#include <string_view>

#include "dedup/encoding/text_encoding.h"
#include "dedup/files/output_file.h"

namespace dedup {

class TextOutput {
public:
    // Writes encoding's mark when withMark. Throws as OutputFile::Write.
    TextOutput(OutputFile& file, TextEncoding encoding, bool withMark = true);

    // Writes line (UTF-8 for wide encodings), then CR LF. Throws as OutputFile::Write.
    void WriteLine(std::string_view line);

private:
    // Lines are encoded in pieces of at most so many bytes, cut between characters.
    static constexpr size_t kPiece = size_t{64} << 10;

    void Put(std::string_view utf8);

    OutputFile& file_;
    const TextEncoding encoding_;
    std::unique_ptr<char[]> encoded_;  // room for MaxWideOutput(kPiece) bytes, wide text only
};

}  // namespace dedup
