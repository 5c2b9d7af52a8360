/*
 * Sends messages to the process's standard error handle, fetched anew on each call, and picks the
 * way to write by whether that handle is a console.
 */
#include <windows.h>

#include <string>

#include "cli/error_console.h"
#include "dedup/files/wide_text_windows.h"

namespace cli {

namespace {

HANDLE ErrorHandle() {
    return GetStdHandle(STD_ERROR_HANDLE);
}

}  // namespace

void WriteError(std::string_view utf8) {
    const HANDLE handle = ErrorHandle();
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || utf8.empty()) return;
    if (ErrorIsTerminal()) {
        const std::wstring wide = dedup::windows::Widen(utf8);
        DWORD written = 0;
        WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    // A write may take only part of the bytes, so the loop sends the rest; one that takes 0 bytes
    // ends it, since it would otherwise repeat forever.
    while (!utf8.empty()) {
        DWORD written = 0;
        if (!WriteFile(handle, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr) ||
            written == 0)
            return;  // nowhere left to say it
        utf8.remove_prefix(written);
    }
}

bool ErrorIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(ErrorHandle(), &mode) != 0;
}

int ErrorTerminalWidth() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(ErrorHandle(), &info)) return 80;
    // Both edges are inclusive: Left 0 and Right 119 make 120 columns.
    const int width = info.srWindow.Right - info.srWindow.Left + 1;
    return width > 0 ? width : 80;
}

}  // namespace cli
