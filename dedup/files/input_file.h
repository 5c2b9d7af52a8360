#pragma once
// The input, opened for reading in pieces. Only regular files open: a directory, a FIFO or
// a device is refused at once, never waited on or read endlessly.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dedup/work_tick.h"

namespace dedup {

class InputFile {
public:
    // Throws EFOpenError "Cannot open file <path>: <reason>" when path cannot be opened,
    // with the system's reason ("No such file or directory", "Permission denied", "File name
    // too long"; "Is a directory" for a folder), or "Cannot open file <path>: It is not a
    // regular file" for a FIFO, a device or a socket.
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // The size when the file was opened.
    uint64_t Size() const { return size_; }

    // Reads up to size bytes at the current position; returns how many, 0 at the end. A
    // file that grows while it is read ends at the size it had when opened; one that
    // shrinks ends where reading stops. Should the read have to wait for data (a regular
    // file never makes it), it calls waiting(0) while it waits: a tick that throws (a stop)
    // ends the wait. Throws EInOutError "Cannot read file <path>: <reason>".
    size_t Read(char* into, size_t size, const WorkTick& waiting = {});

    // Goes back to the start, to read the file again.
    void Rewind();

    // Maps the whole file, as large as it was opened, into memory to be read in place,
    // where no other program can make reading the mapping fault. Returns a hold on the
    // mapping, null when the file is not mapped: the mapping stays while the file is open
    // or any hold is kept, and goes with the last of them.
    // On Windows that is a non-empty file on a fixed disk: no other program may write, cut
    // short or delete it while it is open here (they are refused, see the constructor, and
    // the system keeps a mapped file's length), and no network or removable disk can go
    // away under it; only the disk's own failure would (where Read would report "Cannot
    // read file"). Never on POSIX, where any program may cut a file short under a mapping.
    // A file not mapped is read with Read as ever.
    std::shared_ptr<const void> Map();

    // Once mapped: as Read, without copying; up to size bytes from the current position,
    // where they stand in the mapping (valid while it stays); empty at the end.
    std::string_view ReadInPlace(size_t size);

    // Once mapped: the whole file as it was opened, where it stands in the mapping.
    std::string_view Mapped() const;

    // Lets go of the file once it has been read (so that it may be replaced, on Windows
    // too, once no hold on its mapping is left); nothing may be read afterwards.
    void Close();

private:
    std::string path_;
    intptr_t handle_ = -1;
    uint64_t size_ = 0;
    uint64_t position_ = 0;
    std::shared_ptr<const char> mapped_;  // the whole file, once Map() has mapped it
};

}  // namespace dedup
