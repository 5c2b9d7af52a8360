#include "dedup/files/input_file_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "dedup/exceptions.h"
#include "dedup/files/input_file.h"
#include "dedup/messages.h"

namespace dedup {

namespace {

// Why the file at path cannot be read as a list, given the error its opening met (0 when it
// opened, as a folder or a device does, and info tells what it is).
std::string WhyNotOpened(const std::string& path, int error, const struct stat& info) {
    if (error == 0 && S_ISDIR(info.st_mode)) return messages::InputIsFolder(path);
    if (error == 0) return messages::InputIsNotAFile(path);
    // A socket, or a device without its driver, cannot even be opened (ENXIO): say what it
    // is rather than what the system makes of it.
    struct stat named {};
    if (stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode) && !S_ISDIR(named.st_mode))
        return messages::InputIsNotAFile(path);
    return messages::CannotOpenFile(path, error);
}

}  // namespace

InputFile::InputFile(const std::string& path) : path_(path) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below anyway. A
    // regular file is then read blocking, as any other.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat info {};
    int error = 0;
    if (fd < 0 || fstat(fd, &info) != 0) {
        error = errno;
    } else if (S_ISREG(info.st_mode) && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        error = errno;
    }
    if (error != 0 || !S_ISREG(info.st_mode)) {
        if (fd >= 0) close(fd);
        throw EFOpenError(WhyNotOpened(path, error, info));
    }
    handle_ = fd;
    size_ = static_cast<uint64_t>(info.st_size);
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

InputFile::~InputFile() {
    Close();
}

void InputFile::Close() {
    if (handle_ != -1) close(static_cast<int>(handle_));
    handle_ = -1;
}

namespace posix {

ssize_t ReadWhenReady(int fd, char* into, size_t size, const WorkTick& waiting, ReadCall read) {
    // Long enough not to spin, short enough that a stop is seen at once.
    constexpr int kWaitMilliseconds = 10;
    for (;;) {
        const ssize_t got = read(fd, into, size);
        if (got >= 0) return got;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
        if (waiting) waiting(0);
        pollfd ready{fd, POLLIN, 0};
        poll(&ready, 1, kWaitMilliseconds);  // data, no writer left, or time up: read again
    }
}

}  // namespace posix

size_t InputFile::Read(char* into, size_t size, const WorkTick& waiting) {
    size = static_cast<size_t>(std::min<uint64_t>(size, size_ - position_));
    if (size == 0) return 0;
    const ssize_t got = posix::ReadWhenReady(static_cast<int>(handle_), into, size, waiting);
    if (got < 0) throw EInOutError(messages::CannotReadFile(path_, errno));
    position_ += static_cast<uint64_t>(got);
    return static_cast<size_t>(got);
}

void InputFile::Rewind() {
    if (lseek(static_cast<int>(handle_), 0, SEEK_SET) != 0) {
        throw EInOutError(messages::CannotReadFile(path_, errno));
    }
    position_ = 0;
}

// Another program may cut the file short under a mapping, and reading the pages past its
// new end would kill the process: read it with Read.
std::shared_ptr<const void> InputFile::Map() {
    return nullptr;
}

std::string_view InputFile::ReadInPlace(size_t) {
    return {};
}

std::string_view InputFile::Mapped() const {
    return {};
}

}  // namespace dedup
