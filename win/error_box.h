#pragma once
// The error box of the Windows window: the system's message box, captioned "Nembrel",
// with the error icon and one OK button.

#include <windows.h>

#include <exception>
#include <string_view>

// Shows message (UTF-8) as shell::ErrorBoxText gives it. Returns when the box is closed.
void ShowErrorBox(HWND owner, std::string_view message);

// Shows a failure as shell::FailureMessage reads it; a silent abort shows nothing.
void ShowFailure(HWND owner, const std::exception_ptr& failure);
