#include "dedup/encoding/text_output.h"

#include <algorithm>

#include "dedup/encoding/wide_encoder.h"
#include "dedup/exceptions.h"

namespace dedup {

TextOutput::TextOutput(OutputFile& file, TextEncoding encoding, bool withMark)
    : file_(file), encoding_(encoding) {
    if (IsWideEncoding(encoding))
        CatchingOutOfMemory([&] { encoded_.reset(new char[MaxWideOutput(kPiece + 2)]); });
    if (withMark) file_.Write(MarkOf(encoding));
}

void TextOutput::WriteLine(std::string_view line) {
    if (!IsWideEncoding(encoding_)) {
        file_.Write(line);
        file_.Write("\r\n");
        return;
    }
    // In pieces cut between characters: a long line is not held twice over. A short
    // line goes with its CR LF.
    for (size_t at = 0; at < line.size();) {
        size_t end = std::min(line.size(), at + kPiece);
        for (int back = 0; back < 3 && end < line.size() && (line[end] & 0xC0) == 0x80; ++back)
            --end;
        size_t made = EncodeWide(line.substr(at, end - at), encoding_, encoded_.get());
        if (end == line.size()) made += EncodeWide("\r\n", encoding_, encoded_.get() + made);
        file_.Write({encoded_.get(), made});
        at = end;
    }
    if (line.empty()) file_.Write({encoded_.get(), EncodeWide("\r\n", encoding_, encoded_.get())});
}

}  // namespace dedup
