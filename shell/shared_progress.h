#pragma once
// The pass's progress and the window's stop request, shared between threads: the pass, on
// any of its threads, stores its figures and reads the stop flag; the window's thread reads
// the figures from a timer and raises the flag. Toolkit-free, so every window's bar reads
// the pass the same way.

#include <atomic>
#include <cstdint>

#include "dedup/progress.h"

namespace shell {

// The latest figures the pass has reported. Until it has set its range, rangeSet is false.
struct ProgressFigures {
    bool rangeSet = false;
    int32_t min = 0;
    int32_t max = 0;
    int32_t position = 0;
};

// What a bar shows for the figures: a busy bar until the range is set; a full bar for a
// pass over nothing (range 0 to 0); otherwise the range and the position.
struct BarView {
    bool busy = false;
    int32_t min = 0;
    int32_t max = 0;
    int32_t position = 0;
};
BarView ViewOf(const ProgressFigures& figures);

class SharedProgress : public dedup::Progress {
public:
    void SetMin(int32_t value) override { min_.store(value, std::memory_order_relaxed); }
    void SetMax(int32_t value) override {
        max_.store(value, std::memory_order_relaxed);
        rangeSet_.store(true, std::memory_order_release);
    }
    void SetPosition(int32_t value) override { position_.store(value, std::memory_order_relaxed); }
    bool StopRequested() override { return Stopping(); }

    // Asks the pass to stop at its next look; any thread.
    void RequestStop() { stop_.store(true, std::memory_order_relaxed); }
    bool Stopping() const { return stop_.load(std::memory_order_relaxed); }

    // The latest figures; any thread.
    ProgressFigures Figures() const;

private:
    std::atomic<int32_t> min_{0}, max_{0}, position_{0};
    std::atomic<bool> rangeSet_{false}, stop_{false};
};

}  // namespace shell
