// nembrel-bench [OPTION]... INPUT
// Runs the same pass as the window on INPUT, writes the output beside it, and prints one
// line of figures. It takes the options of nembrel-cli's pass (--drop-with-original,
// -S/--memory SIZE, ...; --help lists them); --trace also prints to stderr when the bar
// passes each tenth, to show where the time goes. SIZE is the pass's memory budget, as sort -S
// takes it (bytes, or with K, M, G); without it the pass chooses its own. On failure prints the
// message to stderr and exits 1; SIGINT and SIGTERM stop the pass cleanly (nothing of it is left)
// and exit with 130 and 143. The command-line driver (cli/) reads the arguments and runs the pass,
// as it does for nembrel-cli.

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_platform.h"
#include "cli/driver_arguments.h"
#include "cli/pass_driver.h"
#include "cli/program_entry.h"
#include "cli/stop_request.h"

namespace {

// Counts the position reports, as a window's bar would receive them, and prints the
// figures line once the output is written.
class CountingView : public cli::PassView {
public:
    explicit CountingView(bool trace) : trace_(trace) {}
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
    void Starting(const std::string&, uint64_t) override {
        start_ = std::chrono::steady_clock::now();
    }
    void Written(const std::string&, const dedup::PassResult& result, double seconds) override {
        std::printf(
            "lines %llu distinct %llu written %llu seconds %.3f peak_mib %.1f progress %ld "
            "external %d runs %u\n",
            static_cast<unsigned long long>(result.lines),
            static_cast<unsigned long long>(result.distinct),
            static_cast<unsigned long long>(result.written), seconds, PeakMemoryMiB(), updates_,
            result.external ? 1 : 0, result.runs);
    }

private:
    const bool trace_;
    std::chrono::steady_clock::time_point start_;
    int32_t max_ = 0;
    int tenths_ = 0;
    long updates_ = 0;
};

constexpr const char* kUsage = "usage: nembrel-bench [OPTION]... INPUT\n";

int Usage() {
    std::fprintf(stderr, "%s", kUsage);
    return cli::kExitUsage;
}

}  // namespace

int ProgramMain(const std::vector<std::string>& arguments) {
    bool trace = false, help = false;
    const std::vector<cli::ProgramOption> options = {
        {"--trace", false, [&trace](std::string_view) { return trace = true; }, 0, "",
         "say on standard error when the bar passes each\ntenth"},
        {"--help", false, [&help](std::string_view) { return help = true; }, 'h', "",
         "show this help and exit"},
    };
    const cli::ParsedArguments parsed = cli::ParseArguments(arguments, options);
    if (help && parsed.error.empty()) {
        std::printf("%s\n%s", kUsage, cli::OptionsHelp(options).c_str());
        return cli::kExitSuccess;
    }
    if (!parsed.error.empty() || parsed.files.size() != 1) return Usage();

    cli::WatchStopRequests();
    CountingView view(trace);
    // Failures as the bench has always printed them: the core's message alone.
    return cli::RunPasses(parsed.files, parsed.settings, view, "");
}
