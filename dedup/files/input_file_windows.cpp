#include <windows.h>

#include <algorithm>

#include "dedup/exceptions.h"
#include "dedup/files/input_file.h"
#include "dedup/files/system_files_windows.h"
#include "dedup/messages.h"

namespace dedup {

InputFile::InputFile(const std::string& path) : path_(path) {
    const std::wstring wide = windows::Widen(path);
    // Opening a folder fails as access denied: say what it is instead.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw EFOpenError(messages::InputIsFolder(path));
    // Others may read the file while it is read here, but not write it.
    const HANDLE file =
        CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw EFOpenError(messages::CannotOpenFile(path, windows::ErrorNumber(GetLastError())));
    // Only files on a disk: a pipe or a device would be waited on or read without end.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        throw EFOpenError(messages::InputIsNotAFile(path));
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) {
        const DWORD error = GetLastError();
        CloseHandle(file);
        throw EFOpenError(messages::CannotOpenFile(path, windows::ErrorNumber(error)));
    }
    handle_ = reinterpret_cast<intptr_t>(file);
    size_ = static_cast<uint64_t>(size.QuadPart);
}

InputFile::~InputFile() {
    Close();
}

void InputFile::Close() {
    if (handle_ != -1) CloseHandle(windows::HandleOf(handle_));
    handle_ = -1;
}

// ReadFile on a disk file never waits for data to come.
size_t InputFile::Read(char* into, size_t size, const WorkTick&) {
    size = static_cast<size_t>(
        std::min<uint64_t>({size, size_ - position_, windows::kLargestTransfer}));
    if (size == 0) return 0;
    DWORD got = 0;
    if (!ReadFile(windows::HandleOf(handle_), into, static_cast<DWORD>(size), &got, nullptr)) {
        throw EInOutError(messages::CannotReadFile(path_, windows::ErrorNumber(GetLastError())));
    }
    position_ += got;
    return got;
}

void InputFile::Rewind() {
    if (!SetFilePointerEx(windows::HandleOf(handle_), LARGE_INTEGER{}, nullptr, FILE_BEGIN)) {
        throw EInOutError(messages::CannotReadFile(path_, windows::ErrorNumber(GetLastError())));
    }
    position_ = 0;
}

}  // namespace dedup
