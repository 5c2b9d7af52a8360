#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dedup/exceptions.h"
#include "dedup/files/scratch_file.h"
#include "dedup/files/system_files_posix.h"

namespace dedup {

ScratchFile::ScratchFile(const std::string& folder) : folder_(folder) {
    std::string name;
    const int fd = posix::CreateOwnFile(folder, O_RDWR, ".run", name);
    if (fd < 0)
        throw EFCreateError(messages::CannotCreateFile(messages::RunFileName(folder), errno));
    if (!name.empty()) unlink(name.c_str());  // the open descriptor keeps the data
    handle_ = fd;
}

ScratchFile::~ScratchFile() {
    close(static_cast<int>(handle_));
}

void ScratchFile::Write(const char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t written = write(static_cast<int>(handle_), bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            throw EInOutError(messages::CannotWriteFile(messages::RunFileName(folder_), errno));
        }
        bytes += written;
        size -= static_cast<size_t>(written);
        size_ += static_cast<uint64_t>(written);
    }
}

bool ScratchFile::Release(uint64_t offset, uint64_t size) {
    return size > 0 &&
           fallocate(static_cast<int>(handle_), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE,
                     static_cast<off_t>(offset), static_cast<off_t>(size)) == 0;
}

uint64_t ScratchFile::AllocatedBytes() const {
    struct stat info {};
    if (fstat(static_cast<int>(handle_), &info) != 0) return size_;
    return static_cast<uint64_t>(info.st_blocks) * 512;
}

size_t ScratchFile::ReadAt(uint64_t offset, char* into, size_t size) {
    for (;;) {
        const ssize_t got =
            pread(static_cast<int>(handle_), into, size, static_cast<off_t>(offset));
        if (got >= 0) return static_cast<size_t>(got);
        if (errno != EINTR) {
            throw EInOutError(messages::CannotReadFile(messages::RunFileName(folder_), errno));
        }
    }
}

}  // namespace dedup
