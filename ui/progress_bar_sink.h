#pragma once
// Carries the pass's progress to a progress bar, and the window's stop request to the pass.
// The pass, on any of its threads, only stores numbers and reads the stop flag; Show, on the
// window's thread, puts the numbers on the bar, and only when the bar's visible fill would
// change, so a pass of millions of steps costs at most one repaint per pixel of fill.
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
    bool StopRequested() override { return stop_.load(std::memory_order_relaxed); }

    // Asks the pass to stop at its next look; any thread.
    void RequestStop() { stop_.store(true, std::memory_order_relaxed); }

    // Brings the bar up to date with the latest figures. The window's thread only.
    void Show();

private:
    QProgressBar* bar_;
    std::atomic<int32_t> min_, max_, position_;
    std::atomic<bool> rangeSet_{false};
    std::atomic<bool> stop_{false};
    int shownFill_ = -1;
};
