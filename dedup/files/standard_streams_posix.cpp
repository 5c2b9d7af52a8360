#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "dedup/exceptions.h"
#include "dedup/files/own_file_name.h"
#include "dedup/files/standard_streams.h"
#include "dedup/files/system_files_posix.h"
#include "dedup/messages.h"

namespace dedup {

namespace {

// Named as the pass names its sorted runs in the same folder: "<full folder>.nembrel input".
std::string SpillName(const std::string& folder) {
    std::string name = messages::RunFileName(folder);
    return name.substr(0, name.rfind(' ')) + " input";
}

std::string DescriptorPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// Long enough not to spin, short enough that a stop is seen at once.
constexpr int kWaitMilliseconds = 10;

}  // namespace

std::string TemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    std::string path = folder != nullptr && *folder != '\0' ? folder : "/tmp";
    if (path.back() != '/') path += '/';
    return path;
}

SpillFile::SpillFile(const std::string& folder, const std::string& createdFor)
    : messageName_(SpillName(folder)) {
    std::string name;
    // The permission bits a new file gets, so that an output made from it gets them too.
    const int fd = posix::CreateOwnFile(folder, O_RDWR, ".input", name);
    if (fd < 0) {
        throw EFCreateError(
            messages::CannotCreateFile(createdFor.empty() ? messageName_ : createdFor, errno));
    }
    handle_ = fd;
    if (name.empty() || access("/proc/self/fd", X_OK) != 0) {
        path_ = name.empty() ? DescriptorPath(fd) : name;
        removeName_ = name;  // without /proc the name is the only way in
    } else {
        unlink(name.c_str());  // the descriptor keeps the data, and /proc a way in
        path_ = DescriptorPath(fd);
    }
}

SpillFile::~SpillFile() {
    close(static_cast<int>(handle_));
    if (!removeName_.empty()) unlink(removeName_.c_str());
}

void SpillFile::Write(const char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t written = write(static_cast<int>(handle_), bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            throw EInOutError(messages::CannotWriteFile(messageName_, errno));
        }
        bytes += written;
        size -= static_cast<size_t>(written);
        size_ += static_cast<uint64_t>(written);
    }
}

const std::string& SpillFile::Finish() {
    return path_;  // written through the descriptor: nothing is held back
}

std::string StandardInputPath() {
    struct stat info {};
    if (fstat(STDIN_FILENO, &info) != 0 || !S_ISREG(info.st_mode) ||
        lseek(STDIN_FILENO, 0, SEEK_CUR) != 0 || access("/proc/self/fd", X_OK) != 0) {
        return "";
    }
    return DescriptorPath(STDIN_FILENO);
}

size_t ReadStandardInput(char* into, size_t size, const WorkTick& waiting) {
    for (;;) {
        // Waited on here, not in read: the stop signals restart a read that waits.
        pollfd ready{STDIN_FILENO, POLLIN, 0};
        const int polled = poll(&ready, 1, kWaitMilliseconds);
        if (polled == 0 || (polled < 0 && errno == EINTR)) {
            if (waiting) waiting(0);
            continue;
        }
        const ssize_t got = read(STDIN_FILENO, into, size);
        if (got >= 0) return static_cast<size_t>(got);
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
        throw EInOutError(messages::CannotReadFile(kStandardInputName, errno));
    }
}

void WriteStandardOutput(const char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t written = write(STDOUT_FILENO, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd ready{STDOUT_FILENO, POLLOUT, 0};
                poll(&ready, 1, kWaitMilliseconds);
                continue;
            }
            throw EInOutError(messages::CannotWriteFile(kStandardOutputName, errno));
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
}

StandardOutputFile::StandardOutputFile() : path_(OwnFileName(TemporaryFolder(), ".output")) {}

StandardOutputFile::~StandardOutputFile() {
    unlink(path_.c_str());  // a pass that failed or was stopped left nothing: ENOENT then
}

void StandardOutputFile::CopyToStandardOutput(const WorkTick& tick) {
    const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw EFOpenError(messages::CannotOpenFile(path_));
    unlink(path_.c_str());
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    std::vector<char> buffer(size_t{1} << 20);
    try {
        for (;;) {
            const ssize_t got = read(fd, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) throw EInOutError(messages::CannotReadFile(path_, errno));
            if (got == 0) break;
            WriteStandardOutput(buffer.data(), static_cast<size_t>(got));
            if (tick) tick(static_cast<uint64_t>(got));
        }
    } catch (...) {
        close(fd);
        throw;
    }
    close(fd);
}

}  // namespace dedup
