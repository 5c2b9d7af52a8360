#pragma once
// Several files as a window runs them: the pass on each in turn, on one worker thread,
// while the window's thread polls the figures from a timer, as for a single pass. A file
// chosen in the dialog is a batch of one and behaves as that one pass does.
//
// The bar runs over the whole batch by bytes: each file takes the share of it that its
// size (when the batch starts) takes of all the files' sizes (BatchProgress). A failure of
// one file does not stop the others; a folder, or anything else that is not a regular file,
// fails before its pass with its own message and nothing is written for it. So does a file
// whose output (beside it, as the pass names it) would replace another file of the batch or
// another's output (OutputClashes), checked for all before the first pass. A stop ends the
// file being written as its pass ends on a stop (nothing of it left, an earlier output as
// it was) and starts no other; files done stay done. Toolkit-free, so that every window is
// only a skin over it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dedup/dedup_pass.h"
#include "pass_job.h"
#include "shared_progress.h"
#include "window_texts.h"

namespace shell {

struct FileFailure {
    std::string path;
    std::string message;  // as FailureMessage gives it, before ErrorBoxText
};

// How a batch ended: the inputs whose output was written, with what each pass did (its
// output's name and figures; results[i] is written[i]'s), and those that failed, each in the
// batch's order. Files after a stop are in neither.
struct BatchOutcome {
    std::vector<std::string> written;
    std::vector<dedup::PassResult> results;
    std::vector<FileFailure> failures;
    bool stopped = false;
};

// The batch's bar, onto which each file's pass reports its own range and positions: each
// file takes the stretch of the bar that its weight (its size) takes of all the weights, or
// an equal stretch when all weigh nothing. Positions are exact, so with one file the bar
// shows its pass's positions unchanged. The range (0 to PassMeter::kProgressSteps) is set
// when the first pass sets its own, or when a file ends before that. Any file's stop
// request is the batch's. Used on the batch's worker thread only (StopRequested aside).
class BatchProgress : public dedup::Progress {
public:
    BatchProgress(dedup::Progress& batch, std::vector<uint64_t> weights);

    // The pass on file index begins; its stretch starts where the files before it end.
    void BeginFile(size_t index);
    // Moves the bar to the end of the current file's stretch (done or failed).
    void EndFile();
    // Puts the bar back at the start of the current file's stretch (after a stop).
    void BackToFileStart();

    void SetMin(int32_t min) override { fileMin_ = min; }
    void SetMax(int32_t max) override;
    void SetPosition(int32_t position) override;
    bool StopRequested() override { return batch_.StopRequested(); }

private:
    void SetRangeOnce();
    // The batch's position for a point of the bar, given as weight / unit.
    int32_t Scaled(__int128 weight, int64_t unit) const;

    dedup::Progress& batch_;
    std::vector<uint64_t> weights_;
    uint64_t total_ = 0;
    uint64_t before_ = 0, weight_ = 0;
    int32_t fileMin_ = 0, fileMax_ = 0;
    bool rangeSet_ = false;
};

class BatchJob {
public:
    // Starts the pass on each of inputPaths in turn, in mode, on a worker thread (or here,
    // to its end, when no thread can be had).
    BatchJob(std::vector<std::string> inputPaths, dedup::DedupMode mode, PassJob::Pass pass);
    // A batch still running is asked to stop and waited for.
    ~BatchJob() = default;
    BatchJob(const BatchJob&) = delete;
    BatchJob& operator=(const BatchJob&) = delete;

    // Asks the pass being run to stop and the batch to start no other file.
    void RequestStop() { job_.RequestStop(); }
    bool StopRequested() const { return job_.StopRequested(); }

    // True once the batch has ended; Outcome then returns at once.
    bool Finished() const { return job_.Finished(); }
    ProgressFigures Figures() const { return job_.Figures(); }

    // Waits for the batch to end and tells how it ended. Call once.
    BatchOutcome Outcome();

private:
    void RunAll(dedup::DedupMode mode, dedup::Progress& sink);

    const std::vector<std::string> inputPaths_;
    const PassJob::Pass pass_;
    BatchOutcome outcome_;
    PassJob job_;  // last: its worker uses the members above, and is joined first
};

// The error box's text for a batch's failures, or nothing when none failed. One failure
// reads as that file's failure alone would (ErrorBoxText of its message); several are
// listed under a line in the window's language ("3 files were not written:"), each file's
// path over its message (ErrorBoxText of each; the core's messages stay English).
std::optional<std::string> BatchFailureText(const BatchOutcome& outcome,
                                            Language language = Language::English);

}  // namespace shell
