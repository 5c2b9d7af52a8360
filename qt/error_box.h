#pragma once
// The error box: how a failure reaches the user.

#include <QString>
#include <exception>

#include "shell/batch_job.h"
#include "shell/window_texts.h"

class QWidget;

// The text shown for a failure's message: a full stop is appended when the message is
// not empty and its last character sorts after the full stop.
QString ErrorBoxText(const QString& message);

// Shows a critical message box, captioned with the application's name, with the
// message (as ErrorBoxText gives it) and one OK button. Returns when it is closed.
void ShowErrorBox(QWidget* parent, const QString& message);

// Shows text as it is in the same box.
void ShowErrorText(QWidget* parent, const QString& text);

// Shows a failure in the error box: the core's exceptions with their message, any other
// with an empty one. A silent abort (EAbort) is dropped without a box.
void ShowFailure(QWidget* parent, const std::exception_ptr& failure);

// Shows the failures of a batch in one error box: a single one exactly as ShowFailure shows
// it, several listed (shell::BatchFailureText, in language). No box when none failed.
void ShowBatchFailures(QWidget* parent, const shell::BatchOutcome& outcome,
                       shell::Language language);
