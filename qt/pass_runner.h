#pragma once
// The Qt side of a pass over one file or several: the shared batch (shell::BatchJob) runs
// the pass on each in turn on a worker thread while the window's own thread goes on serving
// events; a timer on the window's thread moves the bar from the batch's figures and notices
// the end, which Finished reports on that thread. The bar shows the batch: busy until the
// first pass has set its range, then its progress over all the files (at most one repaint
// per pixel of fill); at the end, where the batch got to (full when it went through every
// file); as it was before when no file was written (a failure or a stop of a single file).
// One batch at a time.

#include <QObject>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "dedup/dedup_pass.h"
#include "progress_bar_view.h"
#include "shell/batch_job.h"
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

    // Starts the pass over each of inputPaths in turn. Does nothing while a batch runs.
    void Start(std::vector<std::string> inputPaths, dedup::DedupMode mode);
    bool IsRunning() const { return job_ != nullptr; }
    // Asks the running batch to stop: the file being written is left as before, the files
    // done stay done. Does nothing when no batch runs.
    void RequestStop();
    // Replaces the pass that Start runs (the core's by default).
    void SetPass(Pass pass) { pass_ = std::move(pass); }

signals:
    // The batch has ended: what was written and what failed.
    void Finished(const shell::BatchOutcome& outcome);

private:
    void Poll();

    QProgressBar* bar_;
    ProgressBarView view_;
    Pass pass_ = shell::CorePass;
    std::unique_ptr<shell::BatchJob> job_;
    QTimer poll_;
    int oldMin_ = 0, oldMax_ = 0, oldValue_ = 0;
};
