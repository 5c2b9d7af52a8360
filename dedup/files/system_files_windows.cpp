/*
 * Turns Windows error codes into the errno values that the message functions take, and creates new
 * files under generated names. When creation fails, the caller passes GetLastError to ErrorNumber
 * to build its message.
 */
#include "dedup/files/system_files_windows.h"

#include <cerrno>

#include "dedup/files/own_file_name.h"

namespace dedup::windows {

int ErrorNumber(DWORD error) {
    switch (error) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return EACCES;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:  // a name no file can have ("a:b"): none is there
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return ENOENT;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_WRITE_PROTECT:
            return EROFS;
        case ERROR_FILE_TOO_LARGE:
            return EFBIG;
        // Codes without a case become a general I/O error, including the ERROR_FILE_EXISTS left
        // when all the attempts below collide.
        default:
            return EIO;
    }
}

HANDLE CreateOwnFile(const std::string& folder, DWORD access, DWORD flags, const char* suffix,
                     std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = OwnFileName(folder, suffix);
        // CREATE_NEW fails on an existing name instead of opening that file. Until the handle
        // closes, others may open the file only for reading.
        const HANDLE file = CreateFileW(Widen(name).c_str(), access, FILE_SHARE_READ, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL | flags, nullptr);
        // Only a taken name is worth another try; any other failure would recur, so it returns at
        // once with name empty.
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) {
            if (file == INVALID_HANDLE_VALUE) name.clear();
            return file;
        }
    }
    name.clear();
    return INVALID_HANDLE_VALUE;
}

}  // namespace dedup::windows
