#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "dedup/exceptions.h"
#include "dedup/files/input_file.h"

namespace dedup {

InputFile::InputFile(const std::string& path) : path_(path) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below anyway.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd >= 0) close(fd);
        throw EFOpenError(messages::CannotOpenFile(path));
    }
    handle_ = fd;
    size_ = static_cast<uint64_t>(info.st_size);
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

InputFile::~InputFile() {
    close(static_cast<int>(handle_));
}

size_t InputFile::Read(char* into, size_t size) {
    size = static_cast<size_t>(std::min<uint64_t>(size, size_ - position_));
    if (size == 0) return 0;
    for (;;) {
        const ssize_t got = read(static_cast<int>(handle_), into, size);
        if (got >= 0) {
            position_ += static_cast<uint64_t>(got);
            return static_cast<size_t>(got);
        }
        if (errno != EINTR && errno != EAGAIN) {
            throw EInOutError(messages::CannotReadFile(path_, errno));
        }
    }
}

void InputFile::Rewind() {
    if (lseek(static_cast<int>(handle_), 0, SEEK_SET) != 0) {
        throw EInOutError(messages::CannotReadFile(path_, errno));
    }
    position_ = 0;
}

}  // namespace dedup
