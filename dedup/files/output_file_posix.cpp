#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dedup/exceptions.h"
#include "dedup/files/output_file.h"
#include "dedup/files/output_naming.h"
#include "dedup/files/system_files_posix.h"
#include "dedup/messages.h"

namespace dedup {

namespace {
constexpr char kSuffix[] = ".tmp";
constexpr uint64_t kWriteBackEvery = uint64_t{2} << 20;
}  // namespace

OutputFile::OutputFile(std::string path, const std::string& permissionsFrom)
    : path_(std::move(path)), buffer_(new char[kBufferSize]) {  // before the file: nothing to undo
    // A list kept behind a link is written where the link leads, and the link stays: a
    // rename over the link itself would put a file in its place.
    target_ = posix::FileLedTo(path_);
    if (target_.empty()) CreateFailed(errno);
    struct stat info {};
    if (stat(target_.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) CreateFailed(EISDIR);
    // A device or a FIFO (/dev/null named as the output) is never replaced by a file: for
    // root that would remove the node itself.
    if (stat(target_.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        throw EFCreateError(messages::OutputIsNotAFile(path_));
    // The pass's own file has a short name, so a name too long for the folder would only
    // fail at the end, after the whole list was read and sorted: check it now.
    const std::string folder = ExtractFilePath(target_);
    const long longestName = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    if (longestName > 0 && ExtractFileName(target_).size() > static_cast<size_t>(longestName))
        CreateFailed(ENAMETOOLONG);
    // Where nothing can be renamed or removed, the finished file could never take the
    // output's name and would stay behind: refuse before it is made.
    if (posix::RefusesRenames(folder) || posix::RefusesRenames(target_)) CreateFailed(EPERM);
    mode_t mode = 0666;
    if (struct stat model{}; !permissionsFrom.empty() && stat(permissionsFrom.c_str(), &model) == 0)
        mode = model.st_mode & 0777;
    fd_ = posix::CreateOwnFile(folder, O_WRONLY, kSuffix, temporaryPath_, mode);
    if (fd_ < 0) CreateFailed(errno);
}

void OutputFile::Discard() {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    if (!temporaryPath_.empty()) {
        unlink(temporaryPath_.c_str());
        temporaryPath_.clear();
    }
}

void OutputFile::WriteAll(const char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd_, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            WriteFailed(errno);
        }
        bytes += written;
        size -= static_cast<size_t>(written);
        written_ += static_cast<uint64_t>(written);
    }
    // The disk starts on what is written while the rest is sorted and written, so that the
    // flush before the rename waits for the last few megabytes only. A hint: a failure
    // shows at the flush.
    if (written_ - writtenBack_ >= kWriteBackEvery) {
        sync_file_range(fd_, static_cast<off_t>(writtenBack_),
                        static_cast<off_t>(written_ - writtenBack_), SYNC_FILE_RANGE_WRITE);
        writtenBack_ = written_;
    }
}

void OutputFile::Commit() {
    Flush();
    // On disk before it takes the name: a crash must never leave an empty or partial file
    // where a good output stood.
    if (fsync(fd_) != 0) WriteFailed(errno);
    const std::string folder = ExtractFilePath(target_);
    if (temporaryPath_.empty()) {
        temporaryPath_ = posix::NameUnnamedFile(fd_, folder, kSuffix);
        if (temporaryPath_.empty()) CreateFailed(errno);
    }
    if (close(fd_) != 0) {
        const int error = errno;
        fd_ = -1;
        WriteFailed(error);
    }
    fd_ = -1;
    if (rename(temporaryPath_.c_str(), target_.c_str()) != 0) CreateFailed(errno);
    temporaryPath_.clear();
    posix::SyncFolder(folder);
}

}  // namespace dedup
