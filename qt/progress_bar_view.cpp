#include "progress_bar_view.h"

#include <QProgressBar>

void ProgressBarView::Show(const shell::ProgressFigures& figures) {
    if (!figures.rangeSet) return;  // the runner shows it busy
    const shell::BarView view = shell::ViewOf(figures);
    const int32_t min = view.min, max = view.max, position = view.position;
    if (min != bar_->minimum() || max != bar_->maximum()) {
        bar_->setRange(min, max);
        shownFill_ = -1;
    }
    const int64_t span = int64_t{max} - min;
    const int fill =
        span <= 0 ? 0 : static_cast<int>((int64_t{position} - min) * bar_->width() / span);
    if (fill == shownFill_ && position != max) return;
    shownFill_ = fill;
    bar_->setValue(position);
}
