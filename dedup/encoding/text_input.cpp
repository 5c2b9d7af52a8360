#include "dedup/encoding/text_input.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "dedup/exceptions.h"

namespace dedup {

namespace {

// Bytes of a wide file read and decoded at a time: whole units of any width, so that a
// zero unit is always found within one piece.
constexpr size_t kPiece = size_t{256} << 10;
// The longest mark.
constexpr size_t kMarkBytes = 4;

static_assert(kEncodingSniffBytes % 4 == 0 && kEncodingSniffBytes >= kMarkBytes);

}  // namespace

TextInput::TextInput(InputFile& file, std::optional<TextEncoding> unmarked)
    : file_(file), unmarked_(unmarked) {
    CatchingOutOfMemory([&] {
        ReadStart();
        size_ = file_.Size() - mark_.length;
        // The first piece shows how many bytes of UTF-8 each byte of the file makes.
        if (IsWideEncoding(mark_.encoding)) DecodePiece({});
    });
}

uint64_t TextInput::Size() const {
    if (!IsWideEncoding(mark_.encoding)) return size_;
    if (decodedSize_ != 0) return decodedSize_ - 1;
    const double perByte = rawRead_ != 0 ? static_cast<double>(made_) / rawRead_ : 1.0;
    return made_ +
           static_cast<uint64_t>(static_cast<double>(size_ - std::min(rawRead_, size_)) * perByte);
}

uint64_t TextInput::FileBytesAfterNul() const {
    if (!nulAt_) return 0;
    const uint64_t end = *nulAt_ + CodeUnitBytes(mark_.encoding);
    return file_.Size() - std::min(end, file_.Size());
}

// Reads the first bytes, keeps what follows the mark as text to hand out. Without a mark
// and without an encoding named, the first bytes tell whether the text is wide.
void TextInput::ReadStart() {
    char start[kEncodingSniffBytes];
    size_t got = 0;
    while (got < sizeof start) {
        const size_t more = file_.Read(start + got, sizeof start - got);
        if (more == 0) break;
        got += more;
    }
    filePosition_ = got;
    nulAt_.reset();
    ended_ = got < sizeof start;
    mark_ = FindTextMark(std::string_view(start, got));
    if (mark_.encoding == TextEncoding::Unmarked) {
        mark_.encoding =
            unmarked_ ? *unmarked_ : SniffUnmarkedWide(std::string_view(start, got), ended_);
    }
    decoded_.clear();
    handedOut_ = 0;
    rawRead_ = 0;
    made_ = 0;
    decodedSize_ = 0;
    if (IsWideEncoding(mark_.encoding)) {
        decoder_ = std::make_unique<WideDecoder>(mark_.encoding);
        raw_.assign(start + mark_.length, got - mark_.length);
        DecodeRaw();
    } else {
        const size_t text = got - mark_.length;
        decoded_.assign(start + mark_.length, CutAtNul(start + mark_.length, text, mark_.length));
    }
}

size_t TextInput::CutAtNul(const char* bytes, size_t size, uint64_t offset) {
    const void* nul = std::memchr(bytes, '\0', size);
    if (nul == nullptr) return size;
    const size_t before = static_cast<size_t>(static_cast<const char*>(nul) - bytes);
    nulAt_ = offset + before;
    ended_ = true;
    return before;
}

void TextInput::DecodeRaw() {
    const size_t zero = FindZeroUnit(raw_, CodeUnitBytes(mark_.encoding));
    if (zero != std::string::npos) {
        nulAt_ = mark_.length + rawRead_ + zero;
        ended_ = true;
        raw_.resize(zero);
    }
    const size_t kept = decoded_.size();
    decoded_.resize(kept + WideDecoder::MaxOutput(raw_.size()));
    size_t made = decoder_->Decode(raw_.data(), raw_.size(), decoded_.data() + kept);
    if (ended_) made += decoder_->Finish(decoded_.data() + kept + made);
    decoded_.resize(kept + made);
    rawRead_ += raw_.size();
    made_ += made;
    if (ended_) decodedSize_ = made_ + 1;
}

bool TextInput::DecodePiece(const WorkTick& waiting) {
    if (ended_) return false;
    raw_.resize(kPiece);
    size_t got = 0;
    while (got < kPiece) {
        const size_t more = file_.Read(raw_.data() + got, kPiece - got, waiting);
        if (more == 0) {
            ended_ = true;
            break;
        }
        got += more;
    }
    filePosition_ += got;
    raw_.resize(got);
    // What is left of decoded_ stays in front.
    decoded_.erase(0, handedOut_);
    handedOut_ = 0;
    DecodeRaw();
    return true;
}

size_t TextInput::Read(char* into, size_t size, const WorkTick& waiting) {
    const size_t given = ReadText(into, size, waiting);
    if (firstLineEnd_.empty()) FindLineEnd(into, given);
    return given;
}

void TextInput::FindLineEnd(const char* text, size_t size) {
    if (size == 0) return;
    if (crLast_) {
        crLast_ = false;
        firstLineEnd_ = text[0] == '\n' ? "\r\n" : "\r";
        return;
    }
    const char* end = text + size;
    const char* at = std::find_if(text, end, [](char c) { return c == '\n' || c == '\r'; });
    if (at == end) return;
    if (*at == '\n') {
        firstLineEnd_ = "\n";
    } else if (at + 1 == end) {
        crLast_ = true;  // the next piece tells whether an LF follows
    } else {
        firstLineEnd_ = at[1] == '\n' ? "\r\n" : "\r";
    }
}

std::string_view TextInput::FirstLineEnd() const {
    return crLast_ ? "\r" : firstLineEnd_;
}

size_t TextInput::ReadText(char* into, size_t size, const WorkTick& waiting) {
    size_t given = 0;
    for (;;) {
        const size_t take = std::min(size - given, decoded_.size() - handedOut_);
        std::memcpy(into + given, decoded_.data() + handedOut_, take);
        handedOut_ += take;
        given += take;
        if (given == size) return given;
        if (!decoder_) break;
        if (!CatchingOutOfMemory([&] { return DecodePiece(waiting); })) return given;
    }
    if (ended_) return given;
    const size_t got = file_.Read(into + given, size - given, waiting);
    const uint64_t offset = filePosition_;
    filePosition_ += got;
    return given + CutAtNul(into + given, got, offset);
}

std::shared_ptr<const void> TextInput::MapFile() {
    if (IsWideEncoding(mark_.encoding)) return nullptr;
    return file_.Map();
}

std::string_view TextInput::ReadInPlace(size_t size) {
    // The first bytes after the mark wait in decoded_ (cut at a NUL among them); they
    // stand in the mapping too, just before the file's next.
    const size_t waiting = decoded_.size() - handedOut_;
    const uint64_t start = waiting != 0 ? mark_.length + handedOut_ : filePosition_;
    size_t given = std::min(size, waiting);
    handedOut_ += given;
    if (given < size && !ended_) {
        const std::string_view read = file_.ReadInPlace(size - given);
        const uint64_t offset = filePosition_;
        filePosition_ += read.size();
        given += CutAtNul(read.data(), read.size(), offset);
    }
    const std::string_view text = file_.Mapped().substr(static_cast<size_t>(start), given);
    if (firstLineEnd_.empty()) FindLineEnd(text.data(), text.size());
    return text;
}

void TextInput::Rewind() {
    // A line end found stays found; a CR at the end of what was read may begin one, read
    // again from the start.
    crLast_ = false;
    file_.Rewind();
    decoder_.reset();
    CatchingOutOfMemory([&] { ReadStart(); });
}

}  // namespace dedup
