/*
 * Runs a list of inputs one after another as a single job, with one bar and one outcome for them
 * all. RunAll looks at every input first, since the sizes weigh the bar and the output names must
 * be compared before anything is written. BatchProgress then maps each pass's own range onto that
 * file's share of the bar. A file that fails is recorded and the batch goes on; a stop ends it.
 * Outcome hands over the result once the job has ended.
 */
#include "batch_job.h"

#include <algorithm>
#include <utility>

#include "dedup/exceptions.h"
#include "dedup/files/output_clashes.h"
#include "dedup/files/output_naming.h"
#include "dedup/messages.h"
#include "dedup/pass_meter.h"
#include "error_text.h"
#include "input_facts.h"

namespace shell {

namespace {
constexpr int32_t kBatchSteps = dedup::PassMeter::kProgressSteps;
}  // namespace

BatchProgress::BatchProgress(dedup::Progress& batch, std::vector<uint64_t> weights)
    : batch_(batch), weights_(std::move(weights)) {
    for (uint64_t weight : weights_) total_ += weight;
    // With sizes all zero the files share the bar equally: three empty files weigh 1 each of a
    // total of 3. An empty list gets a total of 1, which keeps Scaled from dividing by zero.
    if (total_ == 0) {
        for (uint64_t& weight : weights_) weight = 1;
        total_ = std::max<uint64_t>(weights_.size(), 1);
    }
}

void BatchProgress::BeginFile(size_t index) {
    before_ = 0;
    for (size_t i = 0; i < index; ++i) before_ += weights_[i];
    weight_ = weights_[index];
    // An empty range makes SetPosition ignore positions until this file's pass has set its own.
    fileMin_ = fileMax_ = 0;
}

void BatchProgress::EndFile() {
    // A file refused before its pass ran has set no range, so it may have to be set here.
    SetRangeOnce();
    batch_.SetPosition(Scaled(before_ + weight_, 1));
}

void BatchProgress::BackToFileStart() {
    SetRangeOnce();
    batch_.SetPosition(Scaled(before_, 1));
}

void BatchProgress::SetMax(int32_t max) {
    fileMax_ = max;
    SetRangeOnce();
}

void BatchProgress::SetPosition(int32_t position) {
    const int64_t span = int64_t{fileMax_} - fileMin_;
    if (span <= 0) return;  // a pass with nothing to do moves the bar at its end
    // Clamped so that a position outside the pass's range cannot move the bar into another file's
    // share.
    const int64_t done = std::clamp<int64_t>(int64_t{position} - fileMin_, 0, span);
    // With weights 100 and 300, the second file at 50 of 100 gives (100 * 100 + 300 * 50) / (400 *
    // 100), five eighths of the bar. The products are 128-bit because byte counts times a span
    // could pass 64 bits.
    batch_.SetPosition(Scaled(__int128{before_} * span + __int128{weight_} * done, span));
}

void BatchProgress::SetRangeOnce() {
    // Later files set their maximum too; passing that on would reset the range in the middle of
    // the batch.
    if (rangeSet_) return;
    rangeSet_ = true;
    batch_.SetMin(0);
    batch_.SetMax(kBatchSteps);
}

// kBatchSteps * weight / (total * unit), rounded down: integers, so that a file's whole
// stretch maps its pass's positions exactly.
int32_t BatchProgress::Scaled(__int128 weight, int64_t unit) const {
    return static_cast<int32_t>(__int128{kBatchSteps} * weight / (__int128{total_} * unit));
}

BatchJob::BatchJob(std::vector<std::string> inputPaths, dedup::DedupMode mode, PassJob::Pass pass)
    : inputPaths_(std::move(inputPaths)),
      pass_(std::move(pass)),
      job_(std::string(), mode,
           [this](const std::string&, dedup::DedupMode mode, dedup::Progress& sink) {
               RunAll(mode, sink);
               return dedup::PassResult{};
           }) {}

void BatchJob::RunAll(dedup::DedupMode mode, dedup::Progress& sink) {
    std::vector<InputFacts> facts;
    std::vector<uint64_t> sizes;
    for (const std::string& path : inputPaths_) {
        facts.push_back(LookAtInput(path));
        sizes.push_back(facts.back().size);
    }
    BatchProgress progress(sink, std::move(sizes));
    // Each pass writes its output beside its input: one that would replace another input,
    // or another file's output, is refused before anything is written.
    std::vector<std::string> outputs;
    for (const std::string& path : inputPaths_) outputs.push_back(dedup::DefaultOutputPath(path));
    // Entry i belongs to input i; an empty text means no clash.
    const std::vector<std::string> clashes = dedup::OutputClashes(inputPaths_, outputs);

    for (size_t i = 0; i < inputPaths_.size(); ++i) {
        const std::string& path = inputPaths_[i];
        progress.BeginFile(i);
        // Catches a stop that arrives between two passes, before the next file is touched.
        if (sink.StopRequested()) {
            outcome_.stopped = true;
            break;
        }
        std::exception_ptr failure;
        dedup::PassResult result;
        try {
            // Refusals are thrown inside the try, so they are recorded just as a failure of the
            // pass itself is.
            if (facts[i].kind == InputKind::Folder)
                throw dedup::EFOpenError(dedup::messages::InputIsFolder(path));
            if (facts[i].kind == InputKind::Other)
                throw dedup::EFOpenError(dedup::messages::InputIsNotAFile(path));
            if (!clashes[i].empty()) throw dedup::EFCreateError(clashes[i]);
            result = pass_(path, mode, progress);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            outcome_.written.push_back(path);
            outcome_.results.push_back(std::move(result));
            progress.EndFile();
        } else if (const std::optional<std::string> message = FailureMessage(failure)) {
            outcome_.failures.push_back({path, *message});
            // A failed file still uses up its share, so the bar goes on from there.
            progress.EndFile();
        } else {  // stopped: nothing of this file left, and no other started
            outcome_.stopped = true;
            progress.BackToFileStart();
            break;
        }
    }
}

BatchOutcome BatchJob::Outcome() {
    // Waits for the worker. What RunAll itself could throw (no memory for a few names)
    // leaves the outcome as far as it got.
    job_.Outcome();
    // Moved out, so the outcome can be taken once.
    return std::move(outcome_);
}

std::optional<std::string> BatchFailureText(const BatchOutcome& outcome, Language language) {
    const std::vector<FileFailure>& failures = outcome.failures;
    if (failures.empty()) return std::nullopt;
    // A lone failure shows its message without a heading or path; from two on, a count leads and
    // each path stands above its message.
    if (failures.size() == 1) return ErrorBoxText(failures.front().message);
    const std::string count = std::to_string(failures.size());
    std::string text = language == Language::Russian ? "Не записаны файлы (" + count + "):"
                                                     : count + " files were not written:";
    for (const FileFailure& failure : failures) {
        text.append("\n\n").append(failure.path);
        if (!failure.message.empty()) text.append("\n").append(ErrorBoxText(failure.message));
    }
    return text;
}

}  // namespace shell
