#include "file_buffer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "exceptions.h"
#include "large_allocation.h"

namespace dedup {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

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
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below anyway.
    FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat info {};
    if (fd.get() < 0 || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        throw EFOpenError("Cannot open file " + path);
    }

    FileBuffer buffer;
    buffer.capacity_ = static_cast<size_t>(info.st_size);
    buffer.data_ = static_cast<char*>(AllocateLarge(buffer.capacity_));
    if (buffer.data_ == nullptr) {
        buffer.capacity_ = 0;
        ThrowOutOfResources();
    }
    while (buffer.size_ < buffer.capacity_) {
        const ssize_t got =
            read(fd.get(), buffer.data_ + buffer.size_, buffer.capacity_ - buffer.size_);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            throw EInOutError("Cannot read file " + path + ": " + std::strerror(errno));
        }
        if (got == 0) break;  // the file shrank while it was read
        buffer.size_ += static_cast<size_t>(got);
    }
    return buffer;
}

}  // namespace dedup
