#include "pass_runner.h"

#include <QProgressBar>
#include <utility>

namespace {
constexpr int kPollMilliseconds = 15;
}

PassRunner::PassRunner(QProgressBar* bar, QObject* parent)
    : QObject(parent), bar_(bar), view_(bar) {
    poll_.setInterval(kPollMilliseconds);
    connect(&poll_, &QTimer::timeout, this, &PassRunner::Poll);
}

PassRunner::~PassRunner() = default;  // the job stops and waits for its pass

void PassRunner::Start(std::vector<std::string> inputPaths, dedup::DedupMode mode,
                       dedup::PassOptions options) {
    if (IsRunning()) return;
    oldMin_ = bar_->minimum();
    oldMax_ = bar_->maximum();
    oldValue_ = bar_->value();
    view_.Reset();
    bar_->setRange(0, 0);
    job_ = std::make_unique<shell::BatchJob>(std::move(inputPaths), mode,
                                             makePass_(std::move(options)));
    poll_.start();
}

void PassRunner::RequestStop() {
    if (IsRunning()) job_->RequestStop();
}

void PassRunner::Poll() {
    if (!IsRunning()) return;
    // Finished first: once it is true, the figures read after it are the pass's last.
    const bool finished = job_->Finished();
    view_.Show(job_->Figures());
    if (!finished) return;
    poll_.stop();
    const shell::BatchOutcome outcome = job_->Outcome();
    job_.reset();  // keep nothing of the pass
    if (outcome.stopped) {
        if (bar_->maximum() <= bar_->minimum()) bar_->setRange(0, 100);  // not busy
        bar_->setValue(bar_->minimum());
    } else if (outcome.written.empty()) {
        bar_->setRange(oldMin_, oldMax_);
        bar_->setValue(oldValue_);
    }
    emit Finished(outcome);
}
