// nembrel-bench [--drop-with-original] INPUT
// Runs the same pass as the window on INPUT, writes the output beside it, and prints one
// line of figures. On failure prints the message to stderr and exits 1.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "dedup/dedup_pass.h"
#include "dedup/exceptions.h"

namespace {

// Counts the position reports, as a window's bar would receive them.
class CountingProgress : public dedup::Progress {
public:
    void SetMin(int32_t) override {}
    void SetMax(int32_t) override {}
    void SetPosition(int32_t) override { ++updates_; }
    long updates() const { return updates_; }

private:
    long updates_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    dedup::DedupMode mode = dedup::DedupMode::KeepOne;
    std::string input;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--drop-with-original") == 0) {
            mode = dedup::DedupMode::DropWithOriginal;
        } else if (input.empty() && argv[i][0] != '-') {
            input = argv[i];
        } else {
            input.clear();
            break;
        }
    }
    if (input.empty()) {
        std::fprintf(stderr, "usage: nembrel-bench [--drop-with-original] INPUT\n");
        return 2;
    }

    CountingProgress progress;
    const auto start = std::chrono::steady_clock::now();
    dedup::PassResult result;
    try {
        result = dedup::RunDedupPass(input, mode, progress);
    } catch (const dedup::Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().c_str());
        return 1;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("lines %llu distinct %llu written %llu seconds %.3f peak_mib %.1f progress %ld\n",
                static_cast<unsigned long long>(result.lines),
                static_cast<unsigned long long>(result.distinct),
                static_cast<unsigned long long>(result.written), seconds, usage.ru_maxrss / 1024.0,
                progress.updates());
    return 0;
}
