#pragma once
// A file of the pass's own data (a sorted run) in the output's folder: the output must fit
// there anyway, and /tmp is often held in memory. Unnamed where the file system allows it,
// so that a pass killed at any moment leaves nothing behind; otherwise it gets a hidden
// name that is removed as soon as the file is open. Either way the file is gone when the
// object is.

#include <cstddef>
#include <cstdint>
#include <string>

#include "dedup/messages.h"

namespace dedup {

class ScratchFile {
public:
    // folder ends in its delimiter ("" for the current one). Throws EFCreateError "Cannot
    // create file <folder>.nembrel run".
    explicit ScratchFile(const std::string& folder);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // Appends bytes. Throws EInOutError "Cannot write file <folder>.nembrel run: <reason>"
    // (a full disk, say).
    void Write(const char* bytes, size_t size);

    // Reads up to size bytes from offset; returns how many, 0 at the end. Throws
    // EInOutError "Cannot read file <folder>.nembrel run: <reason>".
    size_t ReadAt(uint64_t offset, char* into, size_t size);

    // Hands the disk space of [offset, offset + size) back to the file system; the bytes
    // there must never be read again (they read as zeros). Only whole blocks are freed,
    // and nothing where the file system cannot (or on Windows, where runs are not sparse
    // files): false then. Never fails otherwise.
    bool Release(uint64_t offset, uint64_t size);

    // The disk space the file takes, in bytes (its size where the system does not say).
    uint64_t AllocatedBytes() const;

    // Bytes written so far.
    uint64_t Size() const { return size_; }

    // What messages call the file: "<folder>.nembrel run".
    std::string Name() const { return messages::RunFileName(folder_); }

private:
    std::string folder_;
    intptr_t handle_ = -1;
    uint64_t size_ = 0;
};

}  // namespace dedup
