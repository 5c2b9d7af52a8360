#pragma once
// One pass as a window runs it: on a worker thread, while the window's own thread goes on
// serving its messages and polls the job from a timer. The pass reports into atomic
// figures (any thread may read them) and asks an atomic stop flag whether to go on.
// Toolkit-free, so that every window is only a skin over it.

#include <atomic>
#include <exception>
#include <functional>
#include <string>
#include <thread>

#include "dedup/dedup_pass.h"
#include "shared_progress.h"

namespace shell {

// How a pass ended: failure is null and result tells what it did, or failure holds what
// the pass threw (EAbort after a stop).
struct PassOutcome {
    dedup::PassResult result;
    std::exception_ptr failure;
};

class PassJob {
public:
    // What a pass is to the job: the core's pass, or a stand-in for tests.
    using Pass = std::function<dedup::PassResult(const std::string& inputPath,
                                                 dedup::DedupMode mode, dedup::Progress& sink)>;

    // Starts pass(inputPath, mode) on a worker thread. When no thread can be had, the pass
    // runs here, to its end, before the constructor returns.
    PassJob(std::string inputPath, dedup::DedupMode mode, Pass pass);
    // A pass still running is asked to stop and waited for: nothing of it outlives the job.
    ~PassJob();
    PassJob(const PassJob&) = delete;
    PassJob& operator=(const PassJob&) = delete;

    // Asks the pass to stop; it then ends soon with EAbort, leaving nothing on disk.
    void RequestStop() { sink_.RequestStop(); }
    bool StopRequested() const { return sink_.Stopping(); }

    // True once the pass has ended; Outcome then returns at once.
    bool Finished() const { return finished_.load(std::memory_order_acquire); }
    ProgressFigures Figures() const { return sink_.Figures(); }

    // Waits for the pass to end and tells how it ended. Call once.
    PassOutcome Outcome();

private:
    void Run(const std::string& inputPath, dedup::DedupMode mode, const Pass& pass);

    SharedProgress sink_;
    PassOutcome outcome_;
    std::atomic<bool> finished_{false};
    std::thread worker_;
};

// The core's pass with its default options.
dedup::PassResult CorePass(const std::string& inputPath, dedup::DedupMode mode,
                           dedup::Progress& sink);

// The core's pass with options (the rules the window's menu sets).
PassJob::Pass CorePassWith(dedup::PassOptions options);

// What Start does once the user has chosen a file: the mode follows the check box (ticked:
// DropWithOriginal, clear: KeepOne), and the pass starts over the chosen path; the pass
// itself derives the output's name beside the input.
dedup::DedupMode ModeForCheckBox(bool ticked);

}  // namespace shell
