#pragma once
// Shows the pass's progress on a progress bar. The bar is repainted only when its
// visible fill changes, so a pass of millions of lines costs a few hundred repaints;
// each repaint lets the window draw itself, while user input waits until the pass ends.

#include "dedup/progress.h"

class QProgressBar;

class ProgressBarSink : public dedup::Progress {
public:
    explicit ProgressBarSink(QProgressBar* bar) : bar_(bar) {}

    void SetMin(int32_t min) override;
    void SetMax(int32_t max) override;
    void SetPosition(int32_t position) override;

private:
    int VisibleFill(int32_t position) const;

    QProgressBar* bar_;
    int shownFill_ = -1;
};
