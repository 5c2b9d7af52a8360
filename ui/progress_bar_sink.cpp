#include "progress_bar_sink.h"

#include <QCoreApplication>
#include <QProgressBar>

void ProgressBarSink::SetMin(int32_t min) {
    bar_->setMinimum(min);
    shownFill_ = -1;
}

void ProgressBarSink::SetMax(int32_t max) {
    bar_->setMaximum(max);
    shownFill_ = -1;
}

int ProgressBarSink::VisibleFill(int32_t position) const {
    const int64_t span = int64_t{bar_->maximum()} - bar_->minimum();
    if (span <= 0) return 0;
    return static_cast<int>((int64_t{position} - bar_->minimum()) * bar_->width() / span);
}

void ProgressBarSink::SetPosition(int32_t position) {
    const int fill = VisibleFill(position);
    if (fill == shownFill_ && position != bar_->maximum()) return;
    shownFill_ = fill;
    bar_->setValue(position);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
