#pragma once
// Carries the pass's progress to a progress bar, and the window's stop request to the pass.
// The pass, on any of its threads, only stores numbers and reads the stop flag; Show, on the
// window's thread, puts the numbers on the bar, and only when the bar's visible fill would
// change, so a pass of millions of steps costs at most one repaint per pixel of fill.
// Until the pass has set the range, Show leaves the bar as it is. A pass over no lines
// (range 0 to 0, which Qt would draw as a busy bar) is shown as a full bar.

#include "shell/shared_progress.h"

class QProgressBar;

class ProgressBarSink : public shell::SharedProgress {
public:
    explicit ProgressBarSink(QProgressBar* bar) : bar_(bar) {}

    // Brings the bar up to date with the latest figures. The window's thread only.
    void Show();

private:
    QProgressBar* bar_;
    int shownFill_ = -1;
};
