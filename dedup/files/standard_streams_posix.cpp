#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "dedup/exceptions.h"
#include "dedup/files/output_naming.h"
#include "dedup/files/own_file_name.h"
#include "dedup/files/standard_streams.h"
#include "dedup/files/system_files_posix.h"
#include "dedup/messages.h"

namespace dedup {

namespace {

// The standard streams the program was started without (OpenStandardStreams).
bool startedClosed[3] = {};

bool StartedClosed(int descriptor) {
    return descriptor >= 0 && descriptor < 3 && startedClosed[descriptor];
}

// True when the descriptor is the caller's and open for writing.
bool OpenForWriting(int descriptor) {
    if (StartedClosed(descriptor)) return false;
    const int flags = fcntl(descriptor, F_GETFL);
    return flags != -1 && (flags & O_PATH) == 0 && (flags & O_ACCMODE) != O_RDONLY;
}

// The number a name in /proc/self/fd stands for; -1 for a name that is none.
int DescriptorNumbered(const std::string& name) {
    if (name.empty() || name.size() > 9 ||
        name.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stoi(name);
}

// The folder as it resolves, links followed; "" when it cannot be resolved.
std::string ResolvedFolder(const std::string& folder) {
    char* resolved = realpath(folder.empty() ? "." : folder.c_str(), nullptr);
    if (resolved == nullptr) return "";
    std::string path = resolved;
    std::free(resolved);
    return path;
}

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

// Writes all of bytes to the descriptor; returns 0, or the error that stopped it.
int WriteAll(int descriptor, const char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t written = write(descriptor, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd ready{descriptor, POLLOUT, 0};
                poll(&ready, 1, kWaitMilliseconds);
                continue;
            }
            return errno;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return 0;
}

// A write done on a thread of its own, which the caller may stop waiting for: a reader
// that does not read holds a write up for as long as it likes, and a stop signal may be
// taken by any thread of the process, not the one that writes, so the write itself cannot
// be counted on to return. An abandoned write keeps its bytes until it ends, or the
// process does.
struct HeldWrite {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    int error = 0;
    std::vector<char> bytes;
};

// WriteAll, calling waiting(0) every few milliseconds until it has ended.
int WriteAllWaiting(int descriptor, const char* bytes, size_t size, const WorkTick& waiting) {
    auto held = std::make_shared<HeldWrite>();
    held->bytes.assign(bytes, bytes + size);
    try {
        std::thread([held, descriptor] {
            const int error = WriteAll(descriptor, held->bytes.data(), held->bytes.size());
            const std::lock_guard<std::mutex> hold(held->lock);
            held->error = error;
            held->done = true;
            held->ended.notify_one();
        }).detach();
    } catch (const std::system_error&) {
        return WriteAll(descriptor, bytes, size);  // no thread to be had: written here
    }
    std::unique_lock<std::mutex> hold(held->lock);
    while (!held->ended.wait_for(hold, std::chrono::milliseconds(kWaitMilliseconds),
                                 [&held] { return held->done; })) {
        hold.unlock();
        waiting(0);
        hold.lock();
    }
    return held->error;
}

}  // namespace

void OpenStandardStreams() {
    for (int stream = 0; stream < 3; ++stream) {
        if (fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
        startedClosed[stream] = true;
        // The lowest free number: this one, as those before it are open by now.
        int fd = open("/dev/null", stream == 0 ? O_RDONLY : O_WRONLY);
        // Without a null device, a stand-in that can be neither read nor written.
        if (fd < 0) fd = open("/", O_PATH);
        if (fd >= 0 && fd != stream) {
            dup2(fd, stream);
            close(fd);
        }
    }
}

std::optional<OutputStream> OutputStreamNamed(const std::string& path) {
    if (path.empty()) return std::nullopt;
    // Through the links the name leads through (so -> /dev/stdout), as the output would be
    // written: a stream or a node of /dev at the end of the chain counts as named itself.
    constexpr int kMostLinks = 40;
    std::string at = path;
    for (int followed = 0; followed <= kMostLinks; ++followed) {
        const std::string folder = ResolvedFolder(ExtractFilePath(at));
        const std::string name = ExtractFileName(at);
        int descriptor = -1;
        if (folder == "/dev") {
            descriptor = name == "stdin" ? 0 : name == "stdout" ? 1 : name == "stderr" ? 2 : -1;
        } else if (folder ==
                   "/proc/" + std::to_string(getpid()) + "/fd") {  // /dev/fd, /proc/self/fd
            descriptor = DescriptorNumbered(name);
        }
        if (descriptor >= 0) {
            const char* names[] = {kStandardInputName, kStandardOutputName, kStandardErrorName};
            OutputStream stream{descriptor, descriptor < 3 ? names[descriptor] : path};
            if (!OpenForWriting(descriptor))
                throw EInOutError(messages::CannotWriteFile(stream.name, EBADF));
            return stream;
        }
        // A file put there would replace a node every process relies on (for root, even
        // /dev/stdout itself).
        if (folder == "/dev" || folder.rfind("/dev/", 0) == 0)
            throw EFCreateError(messages::OutputIsNotAFile(path));
        char target[PATH_MAX];
        const ssize_t size = readlink(at.c_str(), target, sizeof target);
        if (size <= 0 || static_cast<size_t>(size) >= sizeof target) return std::nullopt;
        const std::string_view text(target, static_cast<size_t>(size));
        at = text.front() == '/' ? std::string(text) : ExtractFilePath(at) + std::string(text);
    }
    return std::nullopt;  // a loop: the output's own creation says so
}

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

void SpillFile::NarrowPermissionsTo(const std::string& input) {
    struct stat info {};
    const int looked = input.empty() ? fstat(STDIN_FILENO, &info) : stat(input.c_str(), &info);
    if (looked != 0 || !S_ISREG(info.st_mode)) return;
    permissions_ &= info.st_mode & 0777;
    if (fchmod(static_cast<int>(handle_), permissions_ | S_IRUSR) != 0)
        throw EInOutError(messages::CannotWriteFile(messageName_, errno));
}

std::string StandardInputPath() {
    if (StartedClosed(STDIN_FILENO))
        throw EInOutError(messages::CannotReadFile(kStandardInputName, EBADF));
    struct stat info {};
    if (fstat(STDIN_FILENO, &info) != 0 || !S_ISREG(info.st_mode) ||
        lseek(STDIN_FILENO, 0, SEEK_CUR) != 0 || access("/proc/self/fd", X_OK) != 0) {
        return "";
    }
    return DescriptorPath(STDIN_FILENO);
}

size_t ReadStandardInput(char* into, size_t size, const WorkTick& waiting) {
    if (StartedClosed(STDIN_FILENO))
        throw EInOutError(messages::CannotReadFile(kStandardInputName, EBADF));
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

void WriteStandardOutput(const char* bytes, size_t size, const WorkTick& waiting,
                         const OutputStream& stream) {
    const int error = StartedClosed(stream.descriptor) ? EBADF
                      : waiting ? WriteAllWaiting(stream.descriptor, bytes, size, waiting)
                                : WriteAll(stream.descriptor, bytes, size);
    if (error != 0) throw EInOutError(messages::CannotWriteFile(stream.name, error));
}

StandardOutputFile::StandardOutputFile(OutputStream stream)
    : stream_(std::move(stream)), path_(OwnFileName(TemporaryFolder(), ".output")) {
    if (!OpenForWriting(stream_.descriptor))
        throw EInOutError(messages::CannotWriteFile(stream_.name, EBADF));
}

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
            WriteStandardOutput(buffer.data(), static_cast<size_t>(got), tick, stream_);
            if (tick) tick(static_cast<uint64_t>(got));
        }
    } catch (...) {
        close(fd);
        throw;
    }
    close(fd);
}

}  // namespace dedup
