#include <windows.h>

#include <algorithm>

#include "dedup/exceptions.h"
#include "dedup/files/scratch_file.h"
#include "dedup/files/system_files_windows.h"
#include "dedup/messages.h"

namespace dedup {

ScratchFile::ScratchFile(const std::string& folder) : folder_(folder) {
    // Deleted by the system when the handle closes, also when the process is killed.
    std::string name;
    const HANDLE file =
        windows::CreateOwnFile(folder, GENERIC_READ | GENERIC_WRITE,
                               FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, ".run", name);
    if (file == INVALID_HANDLE_VALUE) {
        throw EFCreateError(messages::CannotCreateFile(messages::RunFileName(folder),
                                                       windows::ErrorNumber(GetLastError())));
    }
    handle_ = reinterpret_cast<intptr_t>(file);
}

ScratchFile::~ScratchFile() {
    CloseHandle(windows::HandleOf(handle_));
}

void ScratchFile::Write(const char* bytes, size_t size) {
    while (size > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min(size, windows::kLargestTransfer));
        OVERLAPPED at{};  // appends: reads move no shared position
        at.Offset = static_cast<DWORD>(size_);
        at.OffsetHigh = static_cast<DWORD>(size_ >> 32);
        DWORD written = 0;
        if (!WriteFile(windows::HandleOf(handle_), bytes, chunk, &written, &at)) {
            throw EInOutError(messages::CannotWriteFile(messages::RunFileName(folder_),
                                                        windows::ErrorNumber(GetLastError())));
        }
        bytes += written;
        size -= written;
        size_ += written;
    }
}

bool ScratchFile::Release(uint64_t, uint64_t) {
    return false;  // a run would have to be made a sparse file first
}

uint64_t ScratchFile::AllocatedBytes() const {
    return size_;
}

size_t ScratchFile::ReadAt(uint64_t offset, char* into, size_t size) {
    if (offset >= size_) return 0;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!ReadFile(windows::HandleOf(handle_), into,
                  static_cast<DWORD>(std::min(size, windows::kLargestTransfer)), &got, &at)) {
        const DWORD error = GetLastError();
        if (error == ERROR_HANDLE_EOF) return 0;
        throw EInOutError(
            messages::CannotReadFile(messages::RunFileName(folder_), windows::ErrorNumber(error)));
    }
    return got;
}

}  // namespace dedup
