#pragma once
// An output file that replaces its path only when complete: the bytes go to a temporary
// file beside it, which is renamed over the path by Commit. Until then, and whenever
// anything fails, whatever stood at the path stays as it was, and the temporary file is
// removed. Whatever the path is (a link to another file, say), only the name is
// replaced, never the file it pointed to.

#include <memory>
#include <string>
#include <string_view>

namespace dedup {

class OutputFile {
public:
    // Creates the temporary file in the directory of path, with the permissions of a
    // newly created file. Throws EFCreateError "Cannot create file <path>" when the
    // directory is missing or not writable, or a directory stands at path.
    explicit OutputFile(std::string path);
    ~OutputFile();  // removes the temporary file unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Buffered write. Throws EInOutError "Cannot write file <path>: <reason>".
    void Write(std::string_view bytes);

    // Flushes, closes and renames the temporary file over path. Throws EInOutError as
    // Write does, or EFCreateError when the rename is refused.
    void Commit();

private:
    void Flush();
    void WriteAll(const char* bytes, size_t size);
    void Discard();
    [[noreturn]] void WriteFailed(int error);

    std::string path_;
    std::string temporaryPath_;
    int fd_ = -1;
    std::unique_ptr<char[]> buffer_;  // not zeroed: only what is used gets touched
    size_t used_ = 0;
};

}  // namespace dedup
