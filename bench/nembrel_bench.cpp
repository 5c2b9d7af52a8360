// nembrel-bench [--drop-with-original] [--memory SIZE] [--trace] INPUT
// Runs the same pass as the window on INPUT, writes the output beside it, and prints one
// line of figures; --trace also prints to stderr when the bar passes each tenth, to show
// where the time goes. SIZE is the pass's memory budget, as sort -S takes it (bytes, or with
// K, M, G); without it the pass chooses its own. On failure prints the message to stderr
// and exits 1; SIGINT and SIGTERM stop the pass cleanly (nothing of it is left) and exit
// with 130 and 143.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_platform.h"
#include "dedup/dedup_pass.h"
#include "dedup/exceptions.h"
#include "dedup/memory/memory_budget.h"

namespace {

std::atomic<int> stopSignal{0};

void OnStopSignal(int signal) {
    stopSignal = signal;
}

// Counts the position reports, as a window's bar would receive them, and passes a stop
// signal on to the pass.
class CountingProgress : public dedup::Progress {
public:
    explicit CountingProgress(bool trace) : trace_(trace) {}
    void SetMin(int32_t) override {}
    void SetMax(int32_t max) override { max_ = max; }
    void SetPosition(int32_t position) override {
        ++updates_;
        if (!trace_ || max_ == 0) return;
        while (tenths_ < 10 && position >= static_cast<int64_t>(max_) * (tenths_ + 1) / 10) {
            ++tenths_;
            std::fprintf(
                stderr, "progress %d%% at %.3f s\n", tenths_ * 10,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count());
        }
    }
    bool StopRequested() override { return stopSignal != 0; }
    long updates() const { return updates_; }

private:
    const bool trace_;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    int32_t max_ = 0;
    int tenths_ = 0;
    long updates_ = 0;
};

int Usage() {
    std::fprintf(stderr,
                 "usage: nembrel-bench [--drop-with-original] [--memory SIZE] [--trace] INPUT\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    dedup::DedupMode mode = dedup::DedupMode::KeepOne;
    dedup::PassOptions options;
    std::string input;
    bool trace = false;
    const std::vector<std::string> args = Arguments(argc, argv);
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--drop-with-original") {
            mode = dedup::DedupMode::DropWithOriginal;
        } else if (args[i] == "--memory" && i + 1 < args.size()) {
            if (!dedup::ParseMemorySize(args[++i], options.memoryBudget)) return Usage();
        } else if (args[i] == "--trace") {
            trace = true;
        } else if (input.empty() && !args[i].empty() && args[i][0] != '-') {
            input = args[i];
        } else {
            return Usage();
        }
    }
    if (input.empty()) return Usage();

    OnStopRequest(OnStopSignal);

    CountingProgress progress(trace);
    const auto start = std::chrono::steady_clock::now();
    dedup::PassResult result;
    try {
        result = dedup::RunDedupPass(input, mode, progress, options);
    } catch (const dedup::EAbort&) {
        return 128 + stopSignal;
    } catch (const dedup::Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().c_str());
        return 1;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf(
        "lines %llu distinct %llu written %llu seconds %.3f peak_mib %.1f progress %ld "
        "external %d runs %u\n",
        static_cast<unsigned long long>(result.lines),
        static_cast<unsigned long long>(result.distinct),
        static_cast<unsigned long long>(result.written), seconds, PeakMemoryMiB(),
        progress.updates(), result.external ? 1 : 0, result.runs);
    return 0;
}
