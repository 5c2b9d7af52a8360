/*
 * Words failures through the shell helpers and shows them in a system message box, with
 * ShowErrorText as the one place that opens it.
 */
#include "error_box.h"

#include "dedup/files/wide_text_windows.h"
#include "shell/error_text.h"

void ShowErrorBox(HWND owner, std::string_view message) {
    ShowErrorText(owner, shell::ErrorBoxText(message));
}

void ShowErrorText(HWND owner, std::string_view text) {
    // The widened temporary lives until the call returns, so its pointer stays valid while the box
    // is open.
    MessageBoxW(owner, dedup::windows::Widen(text).c_str(), L"Nembrel", MB_OK | MB_ICONERROR);
}

void ShowFailure(HWND owner, const std::exception_ptr& failure) {
    if (const auto message = shell::FailureMessage(failure)) ShowErrorBox(owner, *message);
}

void ShowBatchFailures(HWND owner, const shell::BatchOutcome& outcome, shell::Language language) {
    if (const auto text = shell::BatchFailureText(outcome, language)) ShowErrorText(owner, *text);
}
