#pragma once
// Carries the pass's progress to a progress bar. The pass, on any thread, only stores
// numbers; Show, on the window's thread, puts them on the bar, and only when the bar's
// visible fill would change, so a pass of millions of lines costs a few hundred repaints.
// Until the pass has set the range, Show leaves the bar as it is. A pass over no lines
// (range 0 to 0, which Qt would draw as a busy bar) is shown as a full bar.

#include <atomic>

#include "dedup/progress.h"

class QProgressBar;

class ProgressBarSink : public dedup::Progress {
public:
    explicit ProgressBarSink(QProgressBar* bar);

    void SetMin(int32_t min) override { min_.store(min, std::memory_order_relaxed); }
    void SetMax(int32_t max) override {
        max_.store(max, std::memory_order_relaxed);
        rangeSet_.store(true, std::memory_order_release);
    }
    void SetPosition(int32_t position) override {
        position_.store(position, std::memory_order_relaxed);
    }

    // Brings the bar up to date with the latest figures. The window's thread only.
    void Show();

private:
    QProgressBar* bar_;
    std::atomic<int32_t> min_, max_, position_;
    std::atomic<bool> rangeSet_{false};
    int shownFill_ = -1;
};
