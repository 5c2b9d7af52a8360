/*
 * Turns a series of inputs, each passed as Begin, any number of Add calls and End, into one stream
 * of text handed to a sink. An input's first bytes are held until its encoding is settled; from
 * then on they flow through Feed, which cuts them into whole code units, to FeedUnits, which drops
 * a repeated header line and stops at a zero unit. The encoding, unit size and byte order set by
 * the first input with bytes hold for the whole series, while Begin resets the state of the single
 * input.
 */
#include "cli/input_join.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace cli {

namespace {

using dedup::TextEncoding;

constexpr uint32_t kLineFeed = '\n';
constexpr uint32_t kCarriageReturn = '\r';
constexpr uint32_t kReplacement = 0xFFFD;  // what a pass reads a unit's odd bytes as

// Inputs that may go into one list: a UTF-8 mark and none are both bytes.
TextEncoding Family(TextEncoding encoding) {
    return dedup::IsWideEncoding(encoding) ? encoding : TextEncoding::Unmarked;
}

// The encoding's name, as --encoding takes it.
std::string NameOf(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Unmarked:
            return "";
        case TextEncoding::Utf8:
            return "UTF-8";
        case TextEncoding::Utf16Le:
            return "UTF-16LE";
        case TextEncoding::Utf16Be:
            return "UTF-16BE";
        case TextEncoding::Utf32Le:
            return "UTF-32LE";
        case TextEncoding::Utf32Be:
            return "UTF-32BE";
    }
    return "";
}

std::string Described(TextEncoding encoding) {
    return encoding == TextEncoding::Unmarked ? "has no byte-order mark" : "is " + NameOf(encoding);
}

}  // namespace

InputJoiner::InputJoiner(std::optional<TextEncoding> unmarked, bool header, Sink sink)
    : unmarked_(unmarked), header_(header), sink_(std::move(sink)) {}

void InputJoiner::Begin(const std::string& name) {
    name_ = name;
    start_.clear();
    encodingFound_ = false;
    partialSize_ = 0;
    // Set only once an earlier input has given text, so an empty first input leaves the header to
    // the next one.
    skippingLine_ = header_ && headerWritten_;
    crInSkippedLine_ = false;
    stopped_ = false;
    wroteUnits_ = false;
    nulAt_.reset();
}

void InputJoiner::Add(const char* bytes, size_t size) {
    if (stopped_ || size == 0) return;
    if (!encodingFound_) {
        // As a pass reads the input alone: its first bytes tell the encoding.
        const size_t taken = std::min(size, dedup::kEncodingSniffBytes - start_.size());
        start_.append(bytes, taken);
        bytes += taken;
        size -= taken;
        if (start_.size() < dedup::kEncodingSniffBytes) return;
        FindEncoding(false);
    }
    Feed(bytes, size);
}

void InputJoiner::End() {
    // An input shorter than the sniffed length is still held whole here, so nothing of it has
    // reached the sink yet.
    if (!encodingFound_ && !start_.empty()) FindEncoding(true);
    // What is left of a unit reads as U+FFFD; it stays one, not the start of the next.
    if (partialSize_ > 0 && !stopped_ && !skippingLine_) PutUnit(kReplacement);
    // A closing CR counts as a line end too. An input that wrote nothing gets no LF, which would
    // add an empty line to the list.
    if (wroteUnits_ && lastUnit_ != kLineFeed && lastUnit_ != kCarriageReturn) PutUnit(kLineFeed);
    if (wroteUnits_) headerWritten_ = true;
    stopped_ = true;
}

uint64_t InputJoiner::BytesAfterNul(uint64_t size) const {
    if (!nulAt_) return 0;
    // With 10 bytes, the zero unit at 4 and units of 2 bytes, 10 - 6 = 4 are left. The min keeps a
    // size smaller than that, such as 0 for an unknown one, from wrapping around.
    return size - std::min(size, *nulAt_ + unitSize_);
}

std::string InputJoiner::FoundEncodingName() const {
    return decided_ && !marked_ && !unmarked_ && dedup::IsWideEncoding(encoding_)
               ? NameOf(encoding_)
               : "";
}

// whole: start_ is all of the input.
void InputJoiner::FindEncoding(bool whole) {
    encodingFound_ = true;
    const dedup::TextMark mark = dedup::FindTextMark(start_);
    TextEncoding encoding = mark.encoding;
    if (mark.length == 0)
        encoding = unmarked_ ? *unmarked_ : dedup::SniffUnmarkedWide(start_, whole);
    // Later inputs leave unitSize_ and bigEndian_ alone: the family check lets through only those
    // that share them.
    if (!decided_) {
        decided_ = true;
        encoding_ = encoding;
        marked_ = mark.length > 0;
        firstName_ = name_;
        unitSize_ = dedup::CodeUnitBytes(encoding);
        bigEndian_ = encoding == TextEncoding::Utf16Be || encoding == TextEncoding::Utf32Be;
        if (marked_) sink_(start_.data(), mark.length);
    } else if (Family(encoding) != Family(encoding_)) {
        throw std::runtime_error("Cannot write " + firstName_ + " and " + name_ +
                                 " into one output: " + firstName_ + " " + Described(encoding_) +
                                 ", " + name_ + " " + Described(encoding));
    }
    // Counting starts after the mark, so that nulAt_ is an offset in the input itself.
    unitsAt_ = mark.length;
    const std::string rest = start_.substr(mark.length);
    Feed(rest.data(), rest.size());
}

void InputJoiner::Feed(const char* bytes, size_t size) {
    while (size > 0 && !stopped_) {
        // A unit can be split between two calls; its bytes gather in partial_ until it is whole.
        // With 4-byte units, 7 bytes give one unit at once and leave 3 here.
        if (partialSize_ > 0 || size < unitSize_) {
            const size_t taken = std::min(size, unitSize_ - partialSize_);
            std::memcpy(partial_ + partialSize_, bytes, taken);
            partialSize_ += taken;
            bytes += taken;
            size -= taken;
            if (partialSize_ < unitSize_) return;
            partialSize_ = 0;
            FeedUnits(partial_, unitSize_);
            continue;
        }
        const size_t whole = size - size % unitSize_;
        FeedUnits(bytes, whole);
        bytes += whole;
        size -= whole;
    }
}

void InputJoiner::FeedUnits(const char* bytes, size_t size) {
    const uint64_t at = unitsAt_;  // the input's offset of bytes
    unitsAt_ += size;
    size_t from = 0;
    for (; skippingLine_ && from < size; from += unitSize_) {
        const uint32_t unit = UnitAt(bytes + from);
        if (unit == 0) {
            nulAt_ = at + from;
            stopped_ = true;
            return;
        }
        // The CR may have been the last unit of the previous piece, so the flag outlives the call.
        // In "h\r\nx" the LF is skipped too and the text starts at "x".
        if (crInSkippedLine_) {  // CR ended the line; an LF after it belongs to it
            skippingLine_ = false;
            if (unit == kLineFeed) from += unitSize_;
            break;
        }
        if (unit == kLineFeed) {
            skippingLine_ = false;
            from += unitSize_;
            break;
        }
        crInSkippedLine_ = unit == kCarriageReturn;
    }
    if (skippingLine_ || from == size) return;

    size_t end = from;
    if (unitSize_ == 1) {
        const void* nul = std::memchr(bytes + from, 0, size - from);
        end = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - bytes) : size;
    } else {
        while (end < size && UnitAt(bytes + end) != 0) end += unitSize_;
    }
    // The text before the zero unit is still written below; only what follows is dropped.
    if (end < size) {
        nulAt_ = at + end;
        stopped_ = true;
    }
    if (end == from) return;
    Put(bytes + from, end - from);
    lastUnit_ = UnitAt(bytes + end - unitSize_);
}

uint32_t InputJoiner::UnitAt(const char* at) const {
    const auto* byte = reinterpret_cast<const unsigned char*>(at);
    uint32_t unit = 0;
    for (size_t i = 0; i < unitSize_; ++i) {
        // Takes the most significant byte first: 0A 00 in little-endian order gives 0x000A.
        const size_t index = bigEndian_ ? i : unitSize_ - 1 - i;
        unit = unit << 8 | byte[index];
    }
    return unit;
}

void InputJoiner::PutUnit(uint32_t unit) {
    char bytes[4];
    for (size_t i = 0; i < unitSize_; ++i) {
        // The reverse of UnitAt: U+FFFD goes out as FD FF in UTF-16LE and as FF FD in UTF-16BE.
        const size_t shift = 8 * (bigEndian_ ? unitSize_ - 1 - i : i);
        bytes[i] = static_cast<char>(unit >> shift & 0xFF);
    }
    Put(bytes, unitSize_);
    lastUnit_ = unit;
}

void InputJoiner::Put(const char* bytes, size_t size) {
    sink_(bytes, size);
    wroteUnits_ = true;
}

}  // namespace cli
