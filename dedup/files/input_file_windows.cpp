#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dedup/exceptions.h"
#include "dedup/files/input_file.h"
#include "dedup/files/system_files_windows.h"
#include "dedup/messages.h"

namespace dedup {

namespace {

// True when file lies on a fixed disk: not on a network share or a removable disk, which
// may go away while the file is mapped (reading the mapping would then fault).
bool OnFixedDisk(HANDLE file) {
    // "\\?\Volume{...}\folder\name": the volume's root ends at the backslash after its name.
    std::wstring path(GetFinalPathNameByHandleW(file, nullptr, 0, VOLUME_NAME_GUID), L'\0');
    if (path.empty()) return false;
    path.resize(GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()),
                                          VOLUME_NAME_GUID));
    constexpr std::wstring_view kVolume = L"\\\\?\\Volume{";
    const size_t root = path.find(L'\\', kVolume.size());
    if (!path.starts_with(kVolume) || root == std::wstring::npos) return false;
    const std::wstring volume = path.substr(0, root + 1);
    UINT type = GetDriveTypeW(volume.c_str());
    // Not every system reads a volume's own name here (wine does not): then by where it is
    // mounted.
    wchar_t mounted[MAX_PATH + 1];
    DWORD length = 0;
    if (type == DRIVE_UNKNOWN &&
        GetVolumePathNamesForVolumeNameW(volume.c_str(), mounted, MAX_PATH + 1, &length) &&
        mounted[0] != L'\0') {
        type = GetDriveTypeW(mounted);
    }
    return type == DRIVE_FIXED;
}

}  // namespace

InputFile::InputFile(const std::string& path) : path_(path) {
    const std::wstring wide = windows::Widen(path);
    // Opening a folder fails as access denied: say what it is instead.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw EFOpenError(messages::InputIsFolder(path));
    // Others may read the file while it is read here, but not write or delete it: nor may
    // they while it is mapped (Map).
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
    mapped_.reset();  // unmapped unless a hold on it is kept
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

std::shared_ptr<const void> InputFile::Map() {
    if (mapped_ != nullptr) return mapped_;
    if (size_ == 0 || size_ > SIZE_MAX) return nullptr;
    const HANDLE file = windows::HandleOf(handle_);
    if (!OnFixedDisk(file)) return nullptr;
    // As large as the file was opened: it cannot have changed since (see the constructor).
    const HANDLE section =
        CreateFileMappingW(file, nullptr, PAGE_READONLY, static_cast<DWORD>(size_ >> 32),
                           static_cast<DWORD>(size_), nullptr);
    if (section == nullptr) return nullptr;
    // The view keeps the section, and the section the file with its sharing: no other
    // program may write it while the view stands, whether the file is still open or not.
    const void* view = MapViewOfFile(section, FILE_MAP_READ, 0, 0, size_);
    CloseHandle(section);
    if (view == nullptr) return nullptr;
    mapped_.reset(static_cast<const char*>(view), [](const char* at) { UnmapViewOfFile(at); });
    return mapped_;
}

std::string_view InputFile::ReadInPlace(size_t size) {
    size = static_cast<size_t>(std::min<uint64_t>(size, size_ - position_));
    const std::string_view bytes(mapped_.get() + position_, size);
    position_ += size;
    // Read goes on from there, should it follow.
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(position_);
    if (!SetFilePointerEx(windows::HandleOf(handle_), at, nullptr, FILE_BEGIN)) {
        throw EInOutError(messages::CannotReadFile(path_, windows::ErrorNumber(GetLastError())));
    }
    return bytes;
}

std::string_view InputFile::Mapped() const {
    return {mapped_.get(), mapped_ != nullptr ? static_cast<size_t>(size_) : 0};
}

}  // namespace dedup
