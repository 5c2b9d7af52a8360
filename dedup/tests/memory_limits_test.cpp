// What a pass holds in memory: at most its budget, and within an address-space limit.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dedup/dedup_pass.h"
#include "dedup/memory/proc_status_posix.h"
#include "test_files.h"

namespace dedup {
namespace {

using testing::ManyLines;
using testing::PassFailure;
using testing::PassFailureInChild;
using testing::ReadFile;
using testing::ScopedLocale;
using testing::TempDir;
using testing::WriteFile;
using testing::kUnderAddressSanitizer;

// What a pass on lines of 8 bytes holds at its peak, beyond what the process held before
// (the collation's data loaded by a pass over one line), in a child process of its own.
uint64_t PeakOfShortLinesPass(const std::string& input, uint64_t budget) {
    int fds[2];
    if (pipe(fds) != 0) return 0;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        const std::string warmUp = input + ".one";
        WriteFile(warmUp, "a\n");
        (void)PassFailure(warmUp);
        // From here on the peak counts anew (Linux: writing 5 resets it to the present).
        std::ofstream("/proc/self/clear_refs") << "5";
        const uint64_t before = StatusBytes("/proc/self/status", "VmRSS");
        PassOptions options;
        options.memoryBudget = budget;
        (void)PassFailure(input, options);
        const uint64_t peak = StatusBytes("/proc/self/status", "VmHWM") - before;
        (void)!write(fds[1], &peak, sizeof peak);
        _exit(0);
    }
    close(fds[1]);
    uint64_t peak = 0;
    if (read(fds[0], &peak, sizeof peak) != sizeof peak) peak = 0;
    close(fds[0]);
    waitpid(child, nullptr, 0);
    return peak;
}

// A pass holds at most its budget (and the rounding of a few large pages), also with
// lines so short that their records weigh many times their text — and also in its first
// chunk, before it has seen how long the lines are.
TEST(MemoryBudget, ShortLinesStayWithinIt) {
    if (kUnderAddressSanitizer) GTEST_SKIP() << "the address sanitizer's own memory would count";
    ScopedLocale locale("en_US.UTF-8");
    TempDir dir;
    std::string content;
    for (uint32_t i = 0; i < 3000000; ++i) {
        char line[9];
        std::snprintf(line, sizeof line, "%07u\n", i * 2654435761u % 10000000);
        content += line;
    }
    WriteFile(dir / "list.txt", content);
    for (const uint64_t budget : {uint64_t{16} << 20, uint64_t{32} << 20}) {
        const uint64_t peak = PeakOfShortLinesPass(dir / "list.txt", budget);
        EXPECT_GT(peak, 0u);
        EXPECT_LE(peak, budget + (uint64_t{6} << 20)) << "budget " << (budget >> 20) << " MiB";
    }
}

// The default budget fits an address-space limit: the list that runs out of memory above
// is sorted in runs on disk, into what the pass writes without the limit.
TEST(MemoryLimit, DefaultBudgetFitsAddressSpaceLimit) {
    if (kUnderAddressSanitizer) GTEST_SKIP() << "the address sanitizer needs unlimited address space";
    ScopedLocale locale("en_US.UTF-8");
    TempDir dir;
    WriteFile(dir / "list.txt", ManyLines(2000000));
    EXPECT_EQ(PassFailureInChild(dir / "list.txt", RLIM_INFINITY, 160u << 20), "");
    const std::string limited = ReadFile(dir / "list_out.txt");
    EXPECT_EQ(PassFailure(dir / "list.txt"), "");
    EXPECT_TRUE(ReadFile(dir / "list_out.txt") == limited);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"list.txt", "list_out.txt"}));
}

}  // namespace
}  // namespace dedup
