#pragma once
// The error box of the Windows window: the system's message box, captioned "Nembrel",
// with the error icon and one OK button.

#include <windows.h>

#include <exception>
#include <string_view>

#include "shell/batch_job.h"
#include "shell/window_texts.h"

// Shows message (UTF-8) as shell::ErrorBoxText gives it. Returns when the box is closed.
void ShowErrorBox(HWND owner, std::string_view message);

// Shows text (UTF-8) as it is in the same box.
void ShowErrorText(HWND owner, std::string_view text);

// Shows a failure as shell::FailureMessage reads it; a silent abort shows nothing.
void ShowFailure(HWND owner, const std::exception_ptr& failure);

// Shows the failures of a batch in one box: a single one exactly as ShowFailure shows it,
// several listed (shell::BatchFailureText, in language). No box when none failed.
void ShowBatchFailures(HWND owner, const shell::BatchOutcome& outcome, shell::Language language);
