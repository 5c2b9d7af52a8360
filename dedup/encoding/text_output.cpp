/*
 * Writes lines either as they are or encoded to wide units through one buffer, allocated in the
 * constructor and reused by each write. The line end is fetched only when a line is finished, so a
 * part may be written before it is known.
 */
#include "dedup/encoding/text_output.h"

#include <algorithm>
#include <utility>

#include "dedup/encoding/wide_encoder.h"
#include "dedup/exceptions.h"

namespace dedup {

TextOutput::TextOutput(OutputFile& file, TextEncoding encoding, bool withMark,
                       std::string_view lineEnd)
    : TextOutput(file, encoding, withMark, [lineEnd] { return lineEnd; }) {}

TextOutput::TextOutput(OutputFile& file, TextEncoding encoding, bool withMark,
                       std::function<std::string_view()> lineEndOf)
    : file_(file), encoding_(encoding), lineEndOf_(std::move(lineEndOf)) {
    // The 2 extra bytes are room for a CR LF after a full piece.
    if (IsWideEncoding(encoding))
        CatchingOutOfMemory([&] { encoded_.reset(new char[MaxWideOutput(kPiece + 2)]); });
    if (withMark) file_.Write(MarkOf(encoding));
}

void TextOutput::WriteLine(std::string_view line) {
    if (!IsWideEncoding(encoding_)) {
        file_.Write(line);
        file_.Write(LineEnd());
        return;
    }
    // In pieces cut between characters: a long line is not held twice over. A short
    // line goes with its CR LF.
    for (size_t at = 0; at < line.size();) {
        size_t end = std::min(line.size(), at + kPiece);
        // A continuation byte at the cut means a character straddles it: one of three bytes
        // starting at 65535 moves the cut from 65536 back to 65535.
        for (int back = 0; back < 3 && end < line.size() && (line[end] & 0xC0) == 0x80; ++back)
            --end;
        size_t made = EncodeWide(line.substr(at, end - at), encoding_, encoded_.get());
        if (end == line.size()) made += EncodeWide(LineEnd(), encoding_, encoded_.get() + made);
        file_.Write({encoded_.get(), made});
        at = end;
    }
    if (line.empty())
        file_.Write({encoded_.get(), EncodeWide(LineEnd(), encoding_, encoded_.get())});
}

// part must be at most kPiece + 2 bytes, what the buffer was made for.
void TextOutput::WritePart(std::string_view part) {
    if (!IsWideEncoding(encoding_)) {
        file_.Write(part);
        return;
    }
    // Short (a count and a tab): one piece.
    file_.Write({encoded_.get(), EncodeWide(part, encoding_, encoded_.get())});
}

}  // namespace dedup
