#include "error_box.h"

#include "dedup/files/wide_text_windows.h"
#include "shell/error_text.h"

void ShowErrorBox(HWND owner, std::string_view message) {
    const std::wstring text = dedup::windows::Widen(shell::ErrorBoxText(message));
    MessageBoxW(owner, text.c_str(), L"Nembrel", MB_OK | MB_ICONERROR);
}

void ShowFailure(HWND owner, const std::exception_ptr& failure) {
    if (const auto message = shell::FailureMessage(failure)) ShowErrorBox(owner, *message);
}
