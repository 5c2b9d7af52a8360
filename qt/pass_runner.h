#pragma once
// The Qt side of a pass over one file or several: the shared batch (shell::BatchJob) runs
// the pass on each in turn on a worker thread while the window's own thread goes on serving
// events; a timer on the window's thread moves the bar from the batch's figures and notices
// the end, which Finished reports on that thread. The bar shows the batch: busy until the
// first pass has set its range, then its progress over all the files (at most one repaint
// per pixel of fill); at the end, where the batch got to (full when it went through every
// file); empty after a stop; as it was before when a single file failed.
// One batch at a time.

#include <QObject>
#include <QTimer>
#include <functional>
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
    // What makes the pass of a batch from the options it starts with (the rules the window's
    // menu shows then): the core's pass with those options, or a stand-in.
    using PassMaker = std::function<Pass(dedup::PassOptions)>;

    explicit PassRunner(QProgressBar* bar, QObject* parent = nullptr);
    // A pass still running is asked to stop and waited for: nothing of it outlives the runner.
    ~PassRunner() override;

    // Starts the pass, made with options, over each of inputPaths in turn. Does nothing while
    // a batch runs.
    void Start(std::vector<std::string> inputPaths, dedup::DedupMode mode,
               dedup::PassOptions options);
    bool IsRunning() const { return job_ != nullptr; }
    // Asks the running batch to stop: the file being written is left as before, the files
    // done stay done. Does nothing when no batch runs.
    void RequestStop();
    // Replaces the pass that Start runs (the core's by default) with one that takes no
    // options: Start's are left out.
    void SetPass(Pass pass) {
        makePass_ = [pass = std::move(pass)](const dedup::PassOptions&) { return pass; };
    }
    // Replaces what makes the pass from Start's options (shell::CorePassWith by default).
    void SetPassMaker(PassMaker makePass) { makePass_ = std::move(makePass); }

signals:
    // The batch has ended: what was written and what failed.
    void Finished(const shell::BatchOutcome& outcome);

private:
    void Poll();

    QProgressBar* bar_;
    ProgressBarView view_;
    PassMaker makePass_ = shell::CorePassWith;
    std::unique_ptr<shell::BatchJob> job_;
    QTimer poll_;
    int oldMin_ = 0, oldMax_ = 0, oldValue_ = 0;
};
