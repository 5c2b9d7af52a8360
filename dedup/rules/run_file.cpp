#include "dedup/rules/run_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "dedup/exceptions.h"

namespace dedup {

namespace {
constexpr size_t kMaxVarint = 10;
// Read runs give their disk space back in steps of this size, a multiple of the blocks of
// common file systems.
constexpr uint64_t kReleaseStep = uint64_t{64} << 10;

size_t PutVarint(char* out, uint64_t value) {
    size_t n = 0;
    while (value >= 0x80) {
        out[n++] = static_cast<char>(value | 0x80);
        value >>= 7;
    }
    out[n++] = static_cast<char>(value);
    return n;
}
}  // namespace

RunWriter::RunWriter(ScratchFile& file, size_t bufferBytes, uint64_t markEvery, bool withGroups)
    : file_(file),
      buffer_(new char[std::max(bufferBytes, 2 * kMaxVarint)]),
      capacity_(std::max(bufferBytes, 2 * kMaxVarint)),
      markEvery_(std::max<uint64_t>(markEvery, 1)),
      withGroups_(withGroups) {}

void RunWriter::BeginRun() {
    begin_ = file_.Size() + used_;
    records_ = 0;
    marks_.clear();
}

void RunWriter::Add(std::string_view line, uint64_t count, bool ascii, uint64_t position,
                    const char* first, size_t firstSize) {
    if (capacity_ - used_ < 2 * kMaxVarint) Flush();
    if (records_++ % markEvery_ == 0) marks_.push_back(file_.Size() + used_);
    used_ += PutVarint(buffer_.get() + used_, count * 2 + (ascii ? 1 : 0));
    used_ += PutVarint(buffer_.get() + used_, line.size());
    Put(line);
    if (!withGroups_) return;
    if (capacity_ - used_ < 2 * kMaxVarint) Flush();
    used_ += PutVarint(buffer_.get() + used_, position);
    used_ += PutVarint(buffer_.get() + used_, first == nullptr ? 0 : firstSize + 1);
    if (first != nullptr) Put({first, firstSize});
}

void RunWriter::Put(std::string_view bytes) {
    if (bytes.size() > capacity_ - used_) {
        Flush();
        if (bytes.size() > capacity_) {
            file_.Write(bytes.data(), bytes.size());
            return;
        }
    }
    std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
}

RunExtent RunWriter::EndRun() {
    Flush();
    return {begin_, file_.Size(), std::move(marks_)};
}

void RunWriter::Flush() {
    file_.Write(buffer_.get(), used_);
    used_ = 0;
}

RunReader::RunReader(ScratchFile& file, uint64_t begin, uint64_t end, size_t bufferBytes,
                     bool releaseBehind, bool withGroups)
    : file_(file),
      begin_(begin),
      end_(end),
      next_(begin),
      buffer_(new char[std::max(bufferBytes, 2 * kMaxVarint)]),
      capacity_(std::max(bufferBytes, 2 * kMaxVarint)),
      // Whole steps only, inside the range: a step shared with a neighbouring range (the
      // other half of a split merge) is another reader's too.
      released_(releaseBehind ? (begin + kReleaseStep - 1) / kReleaseStep * kReleaseStep
                              : UINT64_MAX),
      withGroups_(withGroups) {}

void RunReader::ReleaseBehind() {
    const uint64_t consumed = (next_ - (filled_ - at_)) / kReleaseStep * kReleaseStep;
    if (released_ >= consumed) return;
    file_.Release(released_, consumed - released_);
    released_ = consumed;
}

bool RunReader::Ensure(size_t bytes) {
    if (filled_ - at_ >= bytes) return true;
    if (released_ != UINT64_MAX) ReleaseBehind();
    if (bytes > capacity_) {
        std::unique_ptr<char[]> larger(new char[bytes]);
        std::memcpy(larger.get(), buffer_.get() + at_, filled_ - at_);
        buffer_ = std::move(larger);
        capacity_ = bytes;
    } else {
        std::memmove(buffer_.get(), buffer_.get() + at_, filled_ - at_);
    }
    filled_ -= at_;
    at_ = 0;
    while (filled_ < bytes && next_ < end_) {
        const size_t want =
            static_cast<size_t>(std::min<uint64_t>(capacity_ - filled_, end_ - next_));
        const size_t got = file_.ReadAt(next_, buffer_.get() + filled_, want);
        if (got == 0) break;
        filled_ += got;
        next_ += got;
    }
    return filled_ >= bytes;
}

bool RunReader::ReadVarint(uint64_t& value) {
    value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (!Ensure(1)) return false;
        const auto byte = static_cast<unsigned char>(buffer_[at_++]);
        value |= static_cast<uint64_t>(byte & 0x7f) << shift;
        if (byte < 0x80) return true;
    }
    return false;
}

bool RunReader::ReadVarintAt(size_t& after, uint64_t& value) {
    value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (!Ensure(after + 1)) return false;
        const auto byte = static_cast<unsigned char>(buffer_[at_ + after++]);
        value |= static_cast<uint64_t>(byte & 0x7f) << shift;
        if (byte < 0x80) return true;
    }
    return false;
}

bool RunReader::Next() {
    uint64_t tagged = 0, length = 0;
    if (filled_ == at_ && next_ >= end_) {
        if (released_ != UINT64_MAX) ReleaseBehind();  // the run's last steps
        return false;
    }
    record_ = next_ - (filled_ - at_);
    // A run cut short can only mean the file changed under the pass.
    if (!ReadVarint(tagged) || !ReadVarint(length) || !Ensure(static_cast<size_t>(length))) {
        throw EInOutError(messages::FileEndedEarly(file_.Name()));
    }
    count_ = tagged >> 1;
    ascii_ = (tagged & 1) != 0;
    // The whole record stays in the buffer from at_ on while its rest is read: the buffer
    // may move, places after at_ do not.
    size_t size = static_cast<size_t>(length);
    size_t firstAt = 0, firstSize = 0;
    if (withGroups_) {
        uint64_t firstField = 0;
        if (!ReadVarintAt(size, position_) || !ReadVarintAt(size, firstField) ||
            !Ensure(size + static_cast<size_t>(firstField == 0 ? 0 : firstField - 1))) {
            throw EInOutError(messages::FileEndedEarly(file_.Name()));
        }
        hasFirst_ = firstField != 0;
        firstAt = size;
        firstSize = hasFirst_ ? static_cast<size_t>(firstField - 1) : 0;
        size += firstSize;
    }
    line_ = std::string_view(buffer_.get() + at_, static_cast<size_t>(length));
    first_ = std::string_view(buffer_.get() + at_ + firstAt, firstSize);
    at_ += size;
    return true;
}

}  // namespace dedup
