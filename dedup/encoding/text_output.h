#pragma once
// The output's lines in the input's encoding: the same byte-order mark first, then each
// line and its CR LF in UTF-16 or UTF-32 code units when the input was so; else the bytes
// as they are.

#include <string>
#include <string_view>

#include "dedup/encoding/text_encoding.h"
#include "dedup/files/output_file.h"

namespace dedup {

class TextOutput {
public:
    // Writes encoding's mark. Throws as OutputFile::Write.
    TextOutput(OutputFile& file, TextEncoding encoding);

    // Writes line (UTF-8 for wide encodings), then CR LF. Throws as OutputFile::Write.
    void WriteLine(std::string_view line);

private:
    void Put(std::string_view utf8);

    OutputFile& file_;
    const TextEncoding encoding_;
    std::string encoded_;
};

}  // namespace dedup
