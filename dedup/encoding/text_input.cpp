#include "dedup/encoding/text_input.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "dedup/exceptions.h"

namespace dedup {

namespace {

// Bytes of a wide file read and decoded at a time.
constexpr size_t kPiece = size_t{256} << 10;
// The longest mark.
constexpr size_t kMarkBytes = 4;

}  // namespace

TextInput::TextInput(InputFile& file, TextEncoding unmarked) : file_(file), unmarked_(unmarked) {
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
    return made_ + static_cast<uint64_t>(static_cast<double>(size_ - std::min(rawRead_, size_)) *
                                         perByte);
}

// Reads the first bytes, keeps what follows the mark as text to hand out.
void TextInput::ReadStart() {
    char start[kMarkBytes];
    size_t got = 0;
    while (got < kMarkBytes) {
        const size_t more = file_.Read(start + got, kMarkBytes - got);
        if (more == 0) break;
        got += more;
    }
    mark_ = FindTextMark(std::string_view(start, got));
    if (mark_.encoding == TextEncoding::Unmarked) mark_.encoding = unmarked_;
    decoded_.clear();
    handedOut_ = 0;
    ended_ = got < kMarkBytes;
    if (IsWideEncoding(mark_.encoding)) {
        decoder_ = std::make_unique<WideDecoder>(mark_.encoding);
        raw_.assign(start + mark_.length, got - mark_.length);
        decoded_.resize(WideDecoder::MaxOutput(raw_.size()));
        size_t made = decoder_->Decode(raw_.data(), raw_.size(), decoded_.data());
        if (ended_) made += decoder_->Finish(decoded_.data() + made);
        decoded_.resize(made);
        rawRead_ = raw_.size();
        made_ = made;
        if (ended_) decodedSize_ = made_ + 1;
    } else {
        decoded_.assign(start + mark_.length, got - mark_.length);
    }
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
    // What is left of decoded_ stays in front.
    decoded_.erase(0, handedOut_);
    handedOut_ = 0;
    const size_t kept = decoded_.size();
    decoded_.resize(kept + WideDecoder::MaxOutput(got));
    size_t made = decoder_->Decode(raw_.data(), got, decoded_.data() + kept);
    if (ended_) made += decoder_->Finish(decoded_.data() + kept + made);
    decoded_.resize(kept + made);
    raw_.resize(got);
    rawRead_ += got;
    made_ += made;
    if (ended_) decodedSize_ = made_ + 1;
    return true;
}

size_t TextInput::Read(char* into, size_t size, const WorkTick& waiting) {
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
    return given + file_.Read(into + given, size - given, waiting);
}

void TextInput::Rewind() {
    file_.Rewind();
    decoder_.reset();
    CatchingOutOfMemory([&] { ReadStart(); });
}

}  // namespace dedup
