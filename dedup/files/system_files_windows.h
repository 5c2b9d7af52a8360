#pragma once
// For the Windows implementations of the file seams only: paths at the system's wide calls,
// the C error numbers the messages are made from, and the pass's own files in a folder.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dedup/files/wide_text_windows.h"

namespace dedup::windows {

// The handle that a seam's class keeps in its intptr_t.
inline HANDLE HandleOf(intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// The most bytes one ReadFile or WriteFile call is given.
inline constexpr size_t kLargestTransfer = size_t{1} << 30;

// The C error number closest to a system error code (ERROR_DISK_FULL gives ENOSPC), so
// that the messages read alike on every system; EIO for any without a counterpart.
int ErrorNumber(DWORD error);

// Creates a new file in folder (ending in its delimiter, "" for the current one) named
// ".nembrel-<random><suffix>", with the given access and flags (FILE_FLAG_DELETE_ON_CLOSE
// for a file that must vanish with its handle). Other programs may neither write nor
// delete it meanwhile. Returns the handle and its path (UTF-8) in name, or
// INVALID_HANDLE_VALUE with the last error set and name empty.
HANDLE CreateOwnFile(const std::string& folder, DWORD access, DWORD flags, const char* suffix,
                     std::string& name);

}  // namespace dedup::windows
