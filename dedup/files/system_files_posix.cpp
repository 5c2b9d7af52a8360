#include "dedup/files/system_files_posix.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>

#include "dedup/files/output_naming.h"
#include "dedup/files/own_file_name.h"

namespace dedup::posix {

namespace {

std::string FolderOrHere(const std::string& folder) {
    return folder.empty() ? "." : folder;
}

// An unnamed file can be named later only through /proc (linkat with AT_EMPTY_PATH needs
// a privilege); without /proc the files get names from the start.
bool CanNameUnnamedFiles() {
    static const bool can = access("/proc/self/fd", X_OK) == 0;
    return can;
}

}  // namespace

int CreateOwnFile(const std::string& folder, int flags, const char* suffix, std::string& name,
                  mode_t mode) {
    // A file-size limit (ulimit -f) must make a write fail with EFBIG, which the pass
    // reports, rather than kill the program with SIGXFSZ before it can say a word.
    signal(SIGXFSZ, SIG_IGN);
    name.clear();
    if (CanNameUnnamedFiles()) {
        const int fd = open(FolderOrHere(folder).c_str(), O_TMPFILE | flags | O_CLOEXEC, mode);
        // Any other error means the file system has no unnamed files: try a named one.
        if (fd >= 0 || errno == ENOENT || errno == ENOTDIR || errno == EACCES || errno == ENOSPC ||
            errno == EROFS) {
            return fd;
        }
    }
    // Not mkostemps: it makes the file 0600, where mode and the umask are to decide.
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = OwnFileName(folder, suffix);
        const int fd = open(name.c_str(), flags | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            if (fd < 0) name.clear();
            return fd;
        }
    }
    name.clear();
    return -1;
}

std::string NameUnnamedFile(int fd, const std::string& folder, const char* suffix) {
    const std::string source = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = OwnFileName(folder, suffix);
        if (linkat(AT_FDCWD, source.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return name;
        if (errno != EEXIST) break;
    }
    return "";
}

bool RefusesRenames(const std::string& path) {
    const int fd = open(FolderOrHere(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    const bool marked =
        ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
    close(fd);
    return marked;
}

std::string FileLedTo(const std::string& path) {
    constexpr int kMostLinks = 40;  // as many as Linux follows in one path
    std::string at = path;
    for (int followed = 0; followed <= kMostLinks; ++followed) {
        char target[PATH_MAX];
        const ssize_t size = readlink(at.c_str(), target, sizeof target);
        // Not a link (EINVAL), not there, or not to be looked at: the file is here.
        if (size <= 0 || static_cast<size_t>(size) >= sizeof target) return at;
        struct stat linkInfo {
        }, folderInfo{};
        if (lstat(at.c_str(), &linkInfo) == 0 &&
            stat(FolderOrHere(ExtractFilePath(at)).c_str(), &folderInfo) == 0 &&
            (folderInfo.st_mode & S_ISVTX) != 0 && (folderInfo.st_mode & S_IWOTH) != 0 &&
            linkInfo.st_uid != geteuid() && linkInfo.st_uid != folderInfo.st_uid) {
            errno = EACCES;
            return "";
        }
        const std::string_view text(target, static_cast<size_t>(size));
        at = text.front() == '/' ? std::string(text) : ExtractFilePath(at) + std::string(text);
    }
    errno = ELOOP;
    return "";
}

void SyncFolder(const std::string& folder) {
    const int fd = open(FolderOrHere(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);  // best effort: the file's own data is already on disk
    close(fd);
}

}  // namespace dedup::posix
