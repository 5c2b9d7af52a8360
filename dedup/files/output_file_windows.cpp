#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "dedup/exceptions.h"
#include "dedup/files/output_file.h"
#include "dedup/files/output_naming.h"
#include "dedup/files/system_files_windows.h"
#include "dedup/messages.h"

namespace dedup {

namespace {
constexpr char kSuffix[] = ".tmp";
constexpr size_t kLongestName = 255;  // UTF-16 units of one name, on NTFS and FAT alike

HANDLE Handle(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// Marks the file to be deleted when its last handle closes (true), or to stay (false).
// Marked, it goes also when the process is killed or crashes, as an unnamed file does on
// Linux (the mark is not kept on disk: a power cut still leaves it). A marked file cannot
// be moved or replaced by its path (Windows refuses to open it), and moving it by its
// handle would only carry the mark to the new name: it is unmarked first.
bool SetDeletedOnClose(HANDLE file, bool deleted) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = deleted ? TRUE : FALSE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Puts the finished file in place of path: ReplaceFileW keeps what the user gave the file
// that stood there (its security, its creation time); where none stood (ReplaceFileW then
// fails), a plain move.
bool PutInPlace(const std::wstring& temporary, const std::wstring& path) {
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES &&
        ReplaceFileW(path.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                     nullptr, nullptr)) {
        return true;
    }
    return MoveFileExW(temporary.c_str(), path.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
}  // namespace

OutputFile::OutputFile(std::string path, const std::string&)
    : path_(std::move(path)), target_(path_), buffer_(new char[kBufferSize]) {
    // The buffer before the file: nothing to undo.
    if (IsFolder(windows::Widen(path_))) CreateFailed(EISDIR);
    // The pass's own file has a short name, so a name too long for the folder would only
    // fail at the end, after the whole list was read and sorted: check it now.
    if (windows::Widen(ExtractFileName(path_)).size() > kLongestName) CreateFailed(ENAMETOOLONG);
    const HANDLE file = windows::CreateOwnFile(ExtractFilePath(path_), GENERIC_WRITE | DELETE, 0,
                                               kSuffix, temporaryPath_);
    if (file == INVALID_HANDLE_VALUE) CreateFailed(windows::ErrorNumber(GetLastError()));
    // Not FILE_FLAG_DELETE_ON_CLOSE, which the disposition cannot take back, and Commit
    // must keep the file. Where the file system refuses the mark, the file is an ordinary
    // hidden one: removed on every failure, left behind only by a kill.
    SetDeletedOnClose(file, true);
    // A C library descriptor owns the handle from here on.
    fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
    if (fd_ < 0) {
        CloseHandle(file);
        CreateFailed(EMFILE);
    }
}

void OutputFile::Discard() {
    if (fd_ >= 0) {
        _close(fd_);
        fd_ = -1;
    }
    if (!temporaryPath_.empty()) {
        DeleteFileW(windows::Widen(temporaryPath_).c_str());
        temporaryPath_.clear();
    }
}

void OutputFile::WriteAll(const char* bytes, size_t size) {
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(Handle(fd_), bytes,
                       static_cast<DWORD>(std::min(size, windows::kLargestTransfer)), &written,
                       nullptr)) {
            WriteFailed(windows::ErrorNumber(GetLastError()));
        }
        bytes += written;
        size -= written;
    }
}

void OutputFile::Commit() {
    Flush();
    // On disk before it takes the name: a crash must never leave an empty or partial file
    // where a good output stood.
    if (!FlushFileBuffers(Handle(fd_))) WriteFailed(windows::ErrorNumber(GetLastError()));
    // Kept from here on: a kill between this and the move leaves the finished file under
    // its hidden name, the one moment it can.
    if (!SetDeletedOnClose(Handle(fd_), false)) WriteFailed(windows::ErrorNumber(GetLastError()));
    _close(fd_);
    fd_ = -1;
    if (!PutInPlace(windows::Widen(temporaryPath_), windows::Widen(path_)))
        CreateFailed(windows::ErrorNumber(GetLastError()));
    temporaryPath_.clear();
}

}  // namespace dedup
