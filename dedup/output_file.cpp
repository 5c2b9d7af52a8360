#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "exceptions.h"
#include "output_naming.h"

namespace dedup {

namespace {

constexpr size_t kBufferSize = size_t{1} << 20;

std::string RandomSuffix() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    std::string suffix(8, 'x');
    for (char& c : suffix) c = kLetters[generator() % (sizeof kLetters - 1)];
    return suffix;
}

}  // namespace

OutputFile::OutputFile(std::string path)
    : path_(std::move(path)), buffer_(new char[kBufferSize]) {  // before the file: nothing to undo
    struct stat info {};
    if (stat(path_.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        throw EFCreateError("Cannot create file " + path_);
    }
    // A short name of our own: the output's name may already be near the length limit.
    const std::string directory = ExtractFilePath(path_);
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temporaryPath_ = directory + ".nembrel-" + RandomSuffix() + ".tmp";
        // 0666: the umask then gives the permissions of any newly created file.
        fd_ = open(temporaryPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) throw EFCreateError("Cannot create file " + path_);
}

OutputFile::~OutputFile() {
    Discard();
}

void OutputFile::Discard() {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
        unlink(temporaryPath_.c_str());
    }
}

void OutputFile::WriteFailed(int error) {
    Discard();
    throw EInOutError("Cannot write file " + path_ + ": " + std::strerror(error));
}

void OutputFile::Write(std::string_view bytes) {
    if (used_ + bytes.size() > kBufferSize) Flush();
    if (bytes.size() > kBufferSize) {
        WriteAll(bytes.data(), bytes.size());
        return;
    }
    std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
}

void OutputFile::Flush() {
    WriteAll(buffer_.get(), used_);
    used_ = 0;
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
    }
}

void OutputFile::Commit() {
    Flush();
    if (close(fd_) != 0) {
        const int error = errno;
        fd_ = -1;
        unlink(temporaryPath_.c_str());
        throw EInOutError("Cannot write file " + path_ + ": " + std::strerror(error));
    }
    fd_ = -1;
    if (rename(temporaryPath_.c_str(), path_.c_str()) != 0) {
        unlink(temporaryPath_.c_str());
        throw EFCreateError("Cannot create file " + path_);
    }
}

}  // namespace dedup
