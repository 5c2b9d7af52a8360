#include "pass_runner.h"

#include <QProgressBar>
#include <QtConcurrent/QtConcurrentRun>

#include "progress_bar_sink.h"

namespace {
constexpr int kRefreshMilliseconds = 15;
}

PassRunner::PassRunner(QProgressBar* bar, QObject* parent)
    : QObject(parent),
      bar_(bar),
      pass_(static_cast<dedup::PassResult (*)(const std::string&, dedup::DedupMode,
                                              dedup::Progress&)>(&dedup::RunDedupPass)) {
    refresh_.setInterval(kRefreshMilliseconds);
    connect(&refresh_, &QTimer::timeout, this, [this] { sink_->Show(); });
    connect(&watcher_, &QFutureWatcher<Outcome>::finished, this, &PassRunner::OnPassEnded);
}

PassRunner::~PassRunner() {
    if (!IsRunning()) return;
    watcher_.disconnect(this);
    RequestStop();
    watcher_.waitForFinished();
}

void PassRunner::Start(const std::string& inputPath, dedup::DedupMode mode) {
    if (IsRunning()) return;
    oldMin_ = bar_->minimum();
    oldMax_ = bar_->maximum();
    oldValue_ = bar_->value();
    sink_ = std::make_unique<ProgressBarSink>(bar_);
    bar_->setRange(0, 0);
    watcher_.setFuture(QtConcurrent::run([pass = pass_, inputPath, mode, sink = sink_.get()] {
        Outcome outcome;
        try {
            outcome.result = pass(inputPath, mode, *sink);
        } catch (...) {
            outcome.failure = std::current_exception();
        }
        return outcome;
    }));
    refresh_.start();
}

void PassRunner::RequestStop() {
    if (IsRunning()) sink_->RequestStop();
}

void PassRunner::OnPassEnded() {
    if (!IsRunning()) return;  // the empty future below reports as finished too
    refresh_.stop();
    const Outcome outcome = watcher_.result();
    // The future keeps its result until it is replaced: keep nothing of the pass.
    watcher_.setFuture(QFuture<Outcome>());
    if (outcome.failure) {
        bar_->setRange(oldMin_, oldMax_);
        bar_->setValue(oldValue_);
    } else {
        sink_->Show();
    }
    sink_.reset();
    emit Finished(outcome.result, outcome.failure);
}
