#include <windows.h>

#include "dedup/files/output_naming.h"
#include "dedup/files/same_file.h"
#include "dedup/files/system_files_windows.h"

namespace dedup {

namespace {

// The volume and index of the file at path, reached through any links; false when it
// cannot be opened even for its attributes.
bool IdentityOf(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    const HANDLE file = CreateFileW(windows::Widen(path).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    return known;
}

FilePlace PlaceFrom(const BY_HANDLE_FILE_INFORMATION& info, std::string name) {
    return {true, info.dwVolumeSerialNumber,
            (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow, std::move(name)};
}

// The name as the file system compares it: letter case ignored, as NTFS's own upper-casing
// of each UTF-16 unit does (no locale's special cases).
std::string ComparedName(const std::string& name) {
    const std::wstring wide = windows::Widen(name);
    std::wstring upper(wide.size(), L'\0');
    if (wide.empty() ||
        LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.c_str(),
                      static_cast<int>(wide.size()), upper.data(), static_cast<int>(upper.size()),
                      nullptr, nullptr, 0) != static_cast<int>(wide.size())) {
        upper = wide;
    }
    return std::string(reinterpret_cast<const char*>(upper.data()), upper.size() * sizeof(wchar_t));
}

}  // namespace

bool IsSameFile(const std::string& first, const std::string& second) {
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    return IdentityOf(first, a) && IdentityOf(second, b) &&
           a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

// Links are the path's own here: an output replaces a link by its file, as it always has.
FilePlace PlaceOf(const std::string& path) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (IdentityOf(path, info)) return PlaceFrom(info, "");
    const DWORD error = GetLastError();
    const std::string name = ExtractFileName(path);
    if (error != ERROR_FILE_NOT_FOUND || name.empty()) return {};
    // The folder by its own name, without the delimiter after it ("C:\a\" is opened as
    // "C:\a"); a drive's root or its current folder stays as it is ("C:\", "C:").
    std::string folder = ExtractFilePath(path);
    if (folder.size() > 1 && folder.back() != ':' && folder[folder.size() - 2] != ':')
        folder.pop_back();
    if (!IdentityOf(folder.empty() ? "." : folder, info) ||
        !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return {};
    }
    return PlaceFrom(info, ComparedName(name));
}

}  // namespace dedup
