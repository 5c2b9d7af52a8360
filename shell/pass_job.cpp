#include "pass_job.h"

#include <system_error>
#include <utility>

namespace shell {

PassJob::PassJob(std::string inputPath, dedup::DedupMode mode, Pass pass) {
    try {
        worker_ = std::thread([this, path = inputPath, mode, pass] { Run(path, mode, pass); });
    } catch (const std::system_error&) {
        Run(inputPath, mode, pass);
    }
}

PassJob::~PassJob() {
    RequestStop();
    if (worker_.joinable()) worker_.join();
}

void PassJob::Run(const std::string& inputPath, dedup::DedupMode mode, const Pass& pass) {
    try {
        outcome_.result = pass(inputPath, mode, sink_);
    } catch (...) {
        outcome_.failure = std::current_exception();
    }
    finished_.store(true, std::memory_order_release);
}

PassOutcome PassJob::Outcome() {
    if (worker_.joinable()) worker_.join();
    return std::move(outcome_);
}

dedup::PassResult CorePass(const std::string& inputPath, dedup::DedupMode mode,
                           dedup::Progress& sink) {
    return dedup::RunDedupPass(inputPath, mode, sink);
}

PassJob::Pass CorePassWith(dedup::PassOptions options) {
    return [options = std::move(options)](const std::string& inputPath, dedup::DedupMode mode,
                                          dedup::Progress& sink) {
        return dedup::RunDedupPass(inputPath, mode, sink, options);
    };
}

dedup::DedupMode ModeForCheckBox(bool ticked) {
    return ticked ? dedup::DedupMode::DropWithOriginal : dedup::DedupMode::KeepOne;
}

}  // namespace shell
