#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <utility>
#include <vector>

#include "dedup/exceptions.h"
#include "dedup/files/output_naming.h"
#include "dedup/files/own_file_name.h"
#include "dedup/files/standard_streams.h"
#include "dedup/files/system_files_windows.h"
#include "dedup/messages.h"

namespace dedup {

namespace {

// Named as the pass names its sorted runs in the same folder: "<full folder>.nembrel input".
std::string SpillName(const std::string& folder) {
    std::string name = messages::RunFileName(folder);
    return name.substr(0, name.rfind(' ')) + " input";
}

// Long enough not to spin, short enough that a stop is seen at once.
constexpr DWORD kWaitMilliseconds = 10;

// The end of a pipe's or a console's text, as ReadFile reports it.
bool IsEndOfInput(DWORD error) {
    return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF || error == ERROR_NO_DATA;
}

// The standard handle of an output stream; null or INVALID_HANDLE_VALUE when the program
// was started without it.
HANDLE StreamHandle(const OutputStream& stream) {
    return GetStdHandle(stream.descriptor == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
}

bool IsHandle(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// True for a name the system keeps for a device in every folder ("CON", "nul.txt",
// "COM1 .csv"): a file cannot be made by it.
bool IsDeviceName(std::string name) {
    name = name.substr(0, name.find('.'));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name == "CON" || name == "PRN" || name == "AUX" || name == "NUL" || name == "CONIN$" ||
        name == "CONOUT$")
        return true;
    return name.size() == 4 && (name.rfind("COM", 0) == 0 || name.rfind("LPT", 0) == 0) &&
           name[3] >= '1' && name[3] <= '9';
}

}  // namespace

void OpenStandardStreams() {
    // Nothing to do: a handle the program opens never takes a missing standard handle's
    // place, and a missing one fails where it is read or written.
}

std::optional<OutputStream> OutputStreamNamed(const std::string& path) {
    if (!path.empty() && IsDeviceName(ExtractFileName(path)))
        throw EFCreateError(messages::OutputIsNotAFile(path));
    return std::nullopt;
}

std::string TemporaryFolder() {
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH) return "";
    return windows::Narrow(std::wstring_view(folder, length));  // ends in '\'
}

SpillFile::SpillFile(const std::string& folder, const std::string& createdFor)
    : messageName_(SpillName(folder)) {
    // Not deleted on close: the pass opens it by name with no sharing of deletion, which a
    // file so marked requires. It is removed by name when the object goes.
    std::string name;
    const HANDLE file = windows::CreateOwnFile(
        folder, GENERIC_WRITE, FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN, ".input", name);
    if (file == INVALID_HANDLE_VALUE) {
        throw EFCreateError(messages::CannotCreateFile(
            createdFor.empty() ? messageName_ : createdFor, windows::ErrorNumber(GetLastError())));
    }
    handle_ = reinterpret_cast<intptr_t>(file);
    path_ = removeName_ = name;
}

SpillFile::~SpillFile() {
    if (handle_ != -1) CloseHandle(windows::HandleOf(handle_));
    DeleteFileW(windows::Widen(removeName_).c_str());
}

void SpillFile::Write(const char* bytes, size_t size) {
    while (size > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min(size, windows::kLargestTransfer));
        DWORD written = 0;
        if (!WriteFile(windows::HandleOf(handle_), bytes, chunk, &written, nullptr)) {
            throw EInOutError(
                messages::CannotWriteFile(messageName_, windows::ErrorNumber(GetLastError())));
        }
        bytes += written;
        size -= written;
        size_ += written;
    }
}

const std::string& SpillFile::Finish() {
    // The pass's reader lets nobody write the file while it reads: the writer goes first.
    if (handle_ != -1) {
        const bool closed = CloseHandle(windows::HandleOf(handle_));
        handle_ = -1;
        if (!closed) {
            throw EInOutError(
                messages::CannotWriteFile(messageName_, windows::ErrorNumber(GetLastError())));
        }
    }
    return path_;
}

void SpillFile::NarrowPermissionsTo(const std::string&) {
    // The folder's access rules give the spill, and the output, their rights.
}

std::string StandardInputPath() {
    return "";  // always spilled: the pass's reader shares a file with no other writer
}

size_t ReadStandardInput(char* into, size_t size, const WorkTick& waiting) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (!IsHandle(input)) throw EInOutError(messages::CannotReadFile(kStandardInputName, EBADF));
    size = std::min(size, windows::kLargestTransfer);
    // A pipe is waited on here, so that a stop is seen while the writer is silent.
    if (GetFileType(input) == FILE_TYPE_PIPE) {
        for (;;) {
            DWORD available = 0;
            if (!PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr)) {
                if (IsEndOfInput(GetLastError())) return 0;
                break;  // a pipe that cannot be peeked at (wine's from a Unix shell): read it
            }
            if (available > 0) {
                size = std::min<size_t>(size, available);
                break;
            }
            if (waiting) waiting(0);
            Sleep(kWaitMilliseconds);
        }
    }
    DWORD got = 0;
    if (!ReadFile(input, into, static_cast<DWORD>(size), &got, nullptr)) {
        const DWORD error = GetLastError();
        if (IsEndOfInput(error)) return 0;
        if (waiting) waiting(0);  // Ctrl+C ends a console's read: a stop, not a failure
        throw EInOutError(
            messages::CannotReadFile(kStandardInputName, windows::ErrorNumber(error)));
    }
    return got;
}

void WriteStandardOutput(const char* bytes, size_t size, const WorkTick&,
                         const OutputStream& stream) {
    const HANDLE output = StreamHandle(stream);
    if (!IsHandle(output)) throw EInOutError(messages::CannotWriteFile(stream.name, EBADF));
    while (size > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min(size, windows::kLargestTransfer));
        DWORD written = 0;
        if (!WriteFile(output, bytes, chunk, &written, nullptr)) {
            throw EInOutError(
                messages::CannotWriteFile(stream.name, windows::ErrorNumber(GetLastError())));
        }
        bytes += written;
        size -= written;
    }
}

StandardOutputFile::StandardOutputFile(OutputStream stream)
    : stream_(std::move(stream)), path_(OwnFileName(TemporaryFolder(), ".output")) {
    if (!IsHandle(StreamHandle(stream_)))
        throw EInOutError(messages::CannotWriteFile(stream_.name, EBADF));
}

StandardOutputFile::~StandardOutputFile() {
    DeleteFileW(windows::Widen(path_).c_str());  // a pass that failed left nothing
}

void StandardOutputFile::CopyToStandardOutput(const WorkTick& tick) {
    // Deleted by the system when this handle closes, also when the process is killed.
    const HANDLE file = CreateFileW(windows::Widen(path_).c_str(), GENERIC_READ | DELETE,
                                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw EFOpenError(messages::CannotOpenFile(path_));
    std::vector<char> buffer(size_t{1} << 20);
    try {
        for (;;) {
            DWORD got = 0;
            if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
                throw EInOutError(
                    messages::CannotReadFile(path_, windows::ErrorNumber(GetLastError())));
            }
            if (got == 0) break;
            WriteStandardOutput(buffer.data(), got, tick, stream_);
            if (tick) tick(got);
        }
    } catch (...) {
        CloseHandle(file);
        throw;
    }
    CloseHandle(file);
}

}  // namespace dedup
