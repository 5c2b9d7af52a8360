#pragma once
// The output's lines in the input's encoding: the same byte-order mark first (when it had one),
// then each line and its line end in UTF-16 or UTF-32 code units when the input was so; else
// the bytes as they are.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "dedup/encoding/text_encoding.h"
#include "dedup/files/output_file.h"

namespace dedup {

class TextOutput {
public:
    // Writes encoding's mark when withMark. lineEnd is "\r\n", "\n" or "\r". Throws as
    // OutputFile::Write.
    TextOutput(OutputFile& file, TextEncoding encoding, bool withMark = true,
               std::string_view lineEnd = "\r\n");
    // The same, with the line end asked of lineEndOf when the first line is written: the
    // input's own is known once the input has been read.
    TextOutput(OutputFile& file, TextEncoding encoding, bool withMark,
               std::function<std::string_view()> lineEndOf);

    // Writes line (UTF-8 for wide encodings), then the line end. Throws as OutputFile::Write.
    void WriteLine(std::string_view line);
    // Writes the start of a line (UTF-8 for wide encodings) that WriteLine then ends.
    void WritePart(std::string_view part);

private:
    // Lines are encoded in pieces of at most so many bytes, cut between characters.
    static constexpr size_t kPiece = size_t{64} << 10;

    void Put(std::string_view utf8);
    // The line end, asked for once.
    std::string_view LineEnd() {
        if (lineEnd_.empty()) lineEnd_ = lineEndOf_();
        return lineEnd_;
    }

    OutputFile& file_;
    const TextEncoding encoding_;
    std::function<std::string_view()> lineEndOf_;
    std::string_view lineEnd_;         // "" until asked for
    std::unique_ptr<char[]> encoded_;  // room for MaxWideOutput(kPiece) bytes, wide text only
};

}  // namespace dedup
