#include "dedup/files/file_buffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "dedup/exceptions.h"
#include "dedup/memory/large_allocation.h"

namespace dedup {

namespace {

// Read in pieces, so that a stop is seen while a large file is read.
constexpr size_t kPiece = size_t{8} << 20;

}  // namespace

FileBuffer::FileBuffer(FileBuffer&& other) noexcept
    : text_(std::exchange(other.text_, nullptr)),
      owned_(std::exchange(other.owned_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      mapping_(std::move(other.mapping_)) {}

FileBuffer& FileBuffer::operator=(FileBuffer&& other) noexcept {
    if (this != &other) {
        FreeLarge(owned_, capacity_);
        text_ = std::exchange(other.text_, nullptr);
        owned_ = std::exchange(other.owned_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        mapping_ = std::move(other.mapping_);
    }
    return *this;
}

FileBuffer::~FileBuffer() {
    FreeLarge(owned_, capacity_);
}

FileBuffer FileBuffer::ReadWhole(const std::string& path) {
    InputFile file(path);
    return ReadWhole(file, {});
}

FileBuffer FileBuffer::ReadWhole(InputFile& file, const WorkTick& tick) {
    const ReadPiece read = [&file](char* into, size_t size, const WorkTick& waiting) {
        return file.Read(into, size, waiting);
    };
    return std::move(*ReadAll(read, file.Size(), true, tick, file.Size()));
}

std::optional<FileBuffer> FileBuffer::ReadAll(const ReadPiece& read, uint64_t size,
                                              bool sizeIsExact, const WorkTick& tick,
                                              uint64_t limit) {
    FileBuffer buffer;
    // An estimate gets a little room to spare: growing copies the whole text.
    const uint64_t room = sizeIsExact ? size : size + size / 16 + (64 << 10);
    // Only a buffer that the reading fills whole is brought in before it is read into.
    buffer.Grow(static_cast<size_t>(std::min(room, std::max(limit, size))), sizeIsExact);
    for (;;) {
        if (buffer.size_ == buffer.capacity_) {
            if (sizeIsExact) break;
            if (buffer.capacity_ >= limit) return std::nullopt;
            buffer.Grow(static_cast<size_t>(std::min<uint64_t>(
                            buffer.capacity_ + buffer.capacity_ / 2 + kPiece, limit)),
                        false);
        }
        const size_t got = read(buffer.owned_ + buffer.size_,
                                std::min(kPiece, buffer.capacity_ - buffer.size_), tick);
        if (got == 0) break;  // the end, or the file shrank while it was read
        buffer.size_ += got;
        if (tick) tick(got);
    }
    return buffer;
}

FileBuffer FileBuffer::ReadInPlace(const ReadPieceInPlace& read, const WorkTick& tick) {
    FileBuffer buffer;
    for (;;) {
        const std::string_view piece = read(kPiece);
        if (piece.empty()) break;
        if (buffer.text_ == nullptr) buffer.text_ = piece.data();
        buffer.size_ += piece.size();
        if (tick) tick(piece.size());
    }
    return buffer;
}

void FileBuffer::Grow(size_t capacity, bool bringIn) {
    char* larger = static_cast<char*>(AllocateLarge(capacity));
    if (larger == nullptr && capacity != 0) ThrowOutOfResources();
    if (size_ != 0) std::memcpy(larger, owned_, size_);
    // What the reading is to fill comes in on the cores, not page by page as it is read.
    if (bringIn) BringInOnCores(larger + size_, capacity - size_);
    FreeLarge(owned_, capacity_);
    owned_ = larger;
    text_ = larger;
    capacity_ = capacity;
}

}  // namespace dedup
