#pragma once
// An output file that replaces its path only when complete: the bytes go to a file of the
// pass's own in the same folder (unnamed where the file system allows it, else a hidden
// ".nembrel-*.tmp"), which is flushed to disk and then renamed over the path by Commit.
// Until then, and whenever anything fails, whatever stood at the path stays as it was,
// and the pass's file is gone.
//
// A path that is a symbolic link (on POSIX) stands for the file it leads to, through a
// chain of links too, each relative target taken from its link's folder: that file is
// replaced in the same way (the pass's file made in its folder and renamed over it), and the
// link stays. A dangling link's file is created. On Windows the path is the name replaced,
// a link there included.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace dedup {

class OutputFile {
public:
    // Creates the pass's file in the directory of path, with the permission bits of the
    // file at permissionsFrom (the input: a private list gives a private output), less the
    // umask; with those of a newly created file when it is empty or cannot be read (and
    // on Windows, where the folder's access rules apply). Throws EFCreateError "Cannot create file
    // <path>: <reason>" when the directory is missing or not writable, a directory stands at path,
    // the name is too long for the folder, or the links at path loop ("Too many levels of
    // symbolic links"); "Cannot create file <path>: It is not a regular file" when a device or
    // a FIFO stands at path (POSIX). Messages name path as given, not where its links lead.
    explicit OutputFile(std::string path, const std::string& permissionsFrom = "");
    ~OutputFile();  // removes the pass's file unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Buffered write. Throws EInOutError "Cannot write file <path>: <reason>".
    void Write(std::string_view bytes);

    // Flushes to disk, closes and renames the pass's file over path. Throws EInOutError as
    // Write does, or EFCreateError when the rename is refused.
    void Commit();

private:
    static constexpr size_t kBufferSize = size_t{1} << 20;

    void Flush();
    void WriteAll(const char* bytes, size_t size);
    void Discard();
    [[noreturn]] void WriteFailed(int error);
    // Removes the pass's file and throws EFCreateError with the reason error gives.
    [[noreturn]] void CreateFailed(int error);

    std::string path_;
    std::string target_;         // the file path leads to, which Commit replaces
    std::string temporaryPath_;  // empty while the file has no name
    int fd_ = -1;
    std::unique_ptr<char[]> buffer_;  // not zeroed: only what is used gets touched
    size_t used_ = 0;
    uint64_t written_ = 0;      // bytes handed to the system
    uint64_t writtenBack_ = 0;  // bytes the system was asked to start putting on disk
};

}  // namespace dedup
