#pragma once
// The Qt side of a pass: the shared job (shell::PassJob) runs it on a worker thread while
// the window's own thread goes on serving events; a timer on the window's thread moves the
// bar from the job's figures and notices the end, which Finished reports on that thread.
// The bar shows the pass: busy until the pass has set its range, then its progress (at
// most one repaint per pixel of fill); full at the end; after a failure or a stop, as it
// was before the pass. One pass at a time.

#include <QObject>
#include <QTimer>
#include <exception>
#include <memory>
#include <string>

#include "dedup/dedup_pass.h"
#include "progress_bar_view.h"
#include "shell/pass_job.h"

class QProgressBar;

class PassRunner : public QObject {
    Q_OBJECT

public:
    // What a pass is to the runner: the core's pass, or a stand-in.
    using Pass = shell::PassJob::Pass;

    explicit PassRunner(QProgressBar* bar, QObject* parent = nullptr);
    // A pass still running is asked to stop and waited for: nothing of it outlives the runner.
    ~PassRunner() override;

    // Starts a pass over inputPath. Does nothing while a pass runs.
    void Start(const std::string& inputPath, dedup::DedupMode mode);
    bool IsRunning() const { return job_ != nullptr; }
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
    void Poll();

    QProgressBar* bar_;
    ProgressBarView view_;
    Pass pass_ = shell::CorePass;
    std::unique_ptr<shell::PassJob> job_;
    QTimer poll_;
    int oldMin_ = 0, oldMax_ = 0, oldValue_ = 0;
};
