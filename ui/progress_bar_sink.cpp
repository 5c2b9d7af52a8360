/*
 * Turns the stored figures into a fill in pixels and sends them to the bar when that fill changes
 * or the end is reached.
 */
#include "progress_bar_sink.h"

#include <QProgressBar>

ProgressBarSink::ProgressBarSink(QProgressBar* bar)
    : bar_(bar), min_(bar->minimum()), max_(bar->maximum()), position_(bar->value()) {}

void ProgressBarSink::Show() {
    if (!rangeSet_.load(std::memory_order_acquire)) return;
    const int32_t min = min_.load(std::memory_order_relaxed);
    const int32_t max = max_.load(std::memory_order_relaxed);
    const int32_t position = position_.load(std::memory_order_relaxed);
    if (max <= min) {
        bar_->setRange(0, 1);
        bar_->setValue(1);
        return;
    }
    if (min != bar_->minimum() || max != bar_->maximum()) {
        bar_->setRange(min, max);
        shownFill_ = -1;
    }
    const int64_t span = int64_t{max} - min;
    // With 0 to 1000 on a bar 200 pixels wide, 500 and 504 both give 100, so the second is
    // skipped; 505 gives 101.
    const int fill =
        span <= 0 ? 0 : static_cast<int>((int64_t{position} - min) * bar_->width() / span);
    if (fill == shownFill_ && position != max) return;
    shownFill_ = fill;
    bar_->setValue(position);
}
