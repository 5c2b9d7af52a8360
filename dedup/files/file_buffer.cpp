#include "dedup/files/file_buffer.h"

#include <algorithm>
#include <utility>

#include "dedup/exceptions.h"
#include "dedup/memory/large_allocation.h"

namespace dedup {

FileBuffer::FileBuffer(FileBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

FileBuffer& FileBuffer::operator=(FileBuffer&& other) noexcept {
    if (this != &other) {
        FreeLarge(data_, capacity_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

FileBuffer::~FileBuffer() {
    FreeLarge(data_, capacity_);
}

FileBuffer FileBuffer::ReadWhole(const std::string& path) {
    InputFile file(path);
    return ReadWhole(file, {});
}

FileBuffer FileBuffer::ReadWhole(InputFile& file, const WorkTick& tick) {
    FileBuffer buffer;
    buffer.capacity_ = static_cast<size_t>(file.Size());
    buffer.data_ = static_cast<char*>(AllocateLarge(buffer.capacity_));
    if (buffer.data_ == nullptr) {
        buffer.capacity_ = 0;
        ThrowOutOfResources();
    }
    // In pieces, so that a stop is seen while a large file is read.
    constexpr size_t kPiece = size_t{8} << 20;
    while (buffer.size_ < buffer.capacity_) {
        const size_t got = file.Read(buffer.data_ + buffer.size_,
                                     std::min(kPiece, buffer.capacity_ - buffer.size_), tick);
        if (got == 0) break;  // the file shrank while it was read
        buffer.size_ += got;
        if (tick) tick(got);
    }
    return buffer;
}

}  // namespace dedup
