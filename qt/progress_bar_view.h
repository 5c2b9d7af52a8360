#pragma once
// Puts a pass's figures on a progress bar, and only when the bar's visible fill would
// change, so a pass of millions of steps costs at most one repaint per pixel of fill.
// Until the pass has set the range, Show leaves the bar as it is. A pass over no lines
// (range 0 to 0, which Qt would draw as a busy bar) is shown as a full bar. The window's
// thread only.

#include "shell/shared_progress.h"

class QProgressBar;

class ProgressBarView {
public:
    explicit ProgressBarView(QProgressBar* bar) : bar_(bar) {}

    // Brings the bar up to date with figures.
    void Show(const shell::ProgressFigures& figures);
    // Forgets what was shown, for a new pass.
    void Reset() { shownFill_ = -1; }

private:
    QProgressBar* bar_;
    int shownFill_ = -1;
};
