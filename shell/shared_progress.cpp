#include "shared_progress.h"

namespace shell {

BarView ViewOf(const ProgressFigures& figures) {
    if (!figures.rangeSet) return {.busy = true};
    if (figures.max <= figures.min) return {.min = 0, .max = 1, .position = 1};
    return {.min = figures.min, .max = figures.max, .position = figures.position};
}

ProgressFigures SharedProgress::Figures() const {
    ProgressFigures figures;
    figures.rangeSet = rangeSet_.load(std::memory_order_acquire);
    figures.min = min_.load(std::memory_order_relaxed);
    figures.max = max_.load(std::memory_order_relaxed);
    figures.position = position_.load(std::memory_order_relaxed);
    return figures;
}

}  // namespace shell
