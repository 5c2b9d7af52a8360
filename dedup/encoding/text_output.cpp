#include "dedup/encoding/text_output.h"

#include <algorithm>

#include "dedup/encoding/wide_encoder.h"
#include "dedup/exceptions.h"

namespace dedup {

TextOutput::TextOutput(OutputFile& file, TextEncoding encoding)
    : file_(file), encoding_(encoding) {
    file_.Write(MarkOf(encoding));
}

void TextOutput::WriteLine(std::string_view line) {
    if (!IsWideEncoding(encoding_)) {
        file_.Write(line);
        file_.Write("\r\n");
        return;
    }
    // In pieces cut between characters: a long line is not held twice over.
    constexpr size_t kPiece = size_t{64} << 10;
    for (size_t at = 0; at < line.size();) {
        size_t end = std::min(line.size(), at + kPiece);
        for (int back = 0; back < 3 && end < line.size() && (line[end] & 0xC0) == 0x80; ++back)
            --end;
        Put(line.substr(at, end - at));
        at = end;
    }
    Put("\r\n");
}

void TextOutput::Put(std::string_view utf8) {
    CatchingOutOfMemory([&] {
        encoded_.clear();
        AppendWide(utf8, encoding_, encoded_);
    });
    file_.Write(encoded_);
}

}  // namespace dedup
