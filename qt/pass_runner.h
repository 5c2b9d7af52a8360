#pragma once
// Runs the window's passes on a worker thread of Qt's pool, so that the window's own thread
// goes on serving events while a pass works. Start returns at once; Finished follows on the
// window's thread when the pass has ended. The bar shows the pass: busy until the pass has
// set its range, then its progress (refreshed from a timer, at most one repaint per pixel of
// fill); full at the end; after a failure or a stop, as it was before the pass.
// One pass at a time.

#include <QFutureWatcher>
#include <QObject>
#include <QTimer>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "dedup/dedup_pass.h"

class QProgressBar;
class ProgressBarSink;

class PassRunner : public QObject {
    Q_OBJECT

public:
    // What a pass is to the runner: the core's pass, or a stand-in.
    using Pass = std::function<dedup::PassResult(const std::string& inputPath,
                                                 dedup::DedupMode mode, dedup::Progress& sink)>;

    explicit PassRunner(QProgressBar* bar, QObject* parent = nullptr);
    // A pass still running is asked to stop and waited for: nothing of it outlives the runner.
    ~PassRunner() override;

    // Starts a pass over inputPath. Does nothing while a pass runs.
    void Start(const std::string& inputPath, dedup::DedupMode mode);
    bool IsRunning() const { return sink_ != nullptr; }
    // Asks the running pass to stop; it then ends with EAbort, leaving nothing on disk.
    // Does nothing when no pass runs.
    void RequestStop();
    // Replaces the pass that Start runs (the core's by default).
    void SetPass(Pass pass) { pass_ = std::move(pass); }

signals:
    // The pass has ended: failure is null and result tells what it did, or failure holds what
    // it threw (EAbort after a stop).
    void Finished(const dedup::PassResult& result, const std::exception_ptr& failure);

private:
    struct Outcome {
        dedup::PassResult result;
        std::exception_ptr failure;
    };
    void OnPassEnded();

    QProgressBar* bar_;
    Pass pass_;
    std::unique_ptr<ProgressBarSink> sink_;
    QFutureWatcher<Outcome> watcher_;
    QTimer refresh_;
    int oldMin_ = 0, oldMax_ = 0, oldValue_ = 0;
};
