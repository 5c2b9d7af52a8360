// A pass stopped or killed in any phase leaves nothing of itself: the input and the
// earlier output as they were, no temporary file.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dedup/dedup_pass.h"
#include "dedup/exceptions.h"
#include "test_files.h"

namespace dedup {
namespace {

using testing::AllCoresOptions;
using testing::ExternalOptions;
using testing::kEarlierOutput;
using testing::ManyLines;
using testing::MixedScriptLines;
using testing::ReadFile;
using testing::ScopedLocale;
using testing::TempDir;
using testing::WriteFile;

// Acts once the bar passes a position: asks the pass to stop (at the first poll from
// there on, or after skipping some polls), or kills the process.
class TriggerProgress : public Progress {
public:
    enum class Action { kStop, kKill };
    TriggerProgress(int32_t at, Action action, uint32_t skipPolls = 0)
        : at_(at), action_(action), skipPolls_(skipPolls) {}
    void SetMin(int32_t) override {}
    void SetMax(int32_t) override {}
    void SetPosition(int32_t position) override {
        position_ = position;
        if (action_ == Action::kKill && position >= at_) raise(SIGKILL);
    }
    bool StopRequested() override {
        return action_ == Action::kStop && position_ >= at_ && polls_++ >= skipPolls_;
    }
    int32_t position() const { return position_; }

private:
    const int32_t at_;
    const Action action_;
    const uint32_t skipPolls_;
    std::atomic<int32_t> position_{0};
    std::atomic<uint32_t> polls_{0};
};

struct TriggerCase {
    const char* name;
    PassOptions options;
    int32_t at;  // on the bar's scale of 0 to 1000000
    uint32_t skipPolls = 0;
    int32_t stopsBefore = 1000000;  // the bar never gets there: the stop is seen in its phase
    bool mixedScripts = false;      // lines of every kind the sort orders, not only ASCII
    DedupMode mode = DedupMode::KeepOne;
    bool exceptItself = false;  // the input is also a list held against itself
};

void PrintTo(const TriggerCase& c, std::ostream* os) {
    *os << c.name;
}

class InterruptedPassTest : public ::testing::TestWithParam<TriggerCase> {
protected:
    void SetUp() override {
        // Every line twice when every occurrence of the repeated lines is written.
        const std::string lines = GetParam().mixedScripts ? MixedScriptLines(20000)
                                  : GetParam().mode == DedupMode::AllRepeated
                                      ? ManyLines(100000) + ManyLines(100000)
                                      : ManyLines(200000);
        WriteFile(dir / "list.txt", lines);
        WriteFile(dir / "list_out.txt", kEarlierOutput);
    }
    // Nothing of the pass is left: the input and the earlier output, as they were.
    PassOptions Options() const {
        PassOptions options = GetParam().options;
        if (GetParam().exceptItself) options.exceptLists.push_back(dir / "list.txt");
        return options;
    }
    void ExpectUntouched() {
        EXPECT_EQ(dir.Names(), (std::vector<std::string>{"list.txt", "list_out.txt"}));
        EXPECT_EQ(ReadFile(dir / "list_out.txt"), kEarlierOutput);
    }
    ScopedLocale locale{"en_US.UTF-8"};
    TempDir dir;
};

TEST_P(InterruptedPassTest, StopLeavesNothing) {
    TriggerProgress progress(GetParam().at, TriggerProgress::Action::kStop, GetParam().skipPolls);
    EXPECT_THROW(RunDedupPass(dir / "list.txt", GetParam().mode, progress, Options()), EAbort);
    EXPECT_LT(progress.position(), GetParam().stopsBefore);
    ExpectUntouched();
}

TEST_P(InterruptedPassTest, KillLeavesNothing) {
    const pid_t child = fork();
    if (child == 0) {
        TriggerProgress progress(GetParam().at, TriggerProgress::Action::kKill);
        try {
            RunDedupPass(dir / "list.txt", GetParam().mode, progress, Options());
        } catch (...) {
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the pass ended before it was killed";
    ExpectUntouched();
}

// Positions by phase, in memory: reading to 50000, counting to 500000, sorting to
// 850000, writing the output; in runs on disk: writing runs to 650000, then merging. Lists
// held against the input are read before, the bar at 0, and those in memory sorted on a
// thread of their own while the input is read and counted: a stop seen there ends the pass
// before the counting does. Writing every occurrence of the repeated lines takes the last 150000
// (the phases before it fill the bar up to 850000).
const PassOptions kRuns = ExternalOptions(1 << 20, 128 << 10, 4);
INSTANTIATE_TEST_SUITE_P(
    Phases, InterruptedPassTest,
    ::testing::Values(
        TriggerCase{"AtStart", {}, 0}, TriggerCase{"Reading", {}, 1},
        TriggerCase{"Counting", {}, 50001}, TriggerCase{"Sorting", {}, 500001, 0, 850000},
        TriggerCase{"SortingLater", {}, 500001, 20, 850000},
        TriggerCase{"SortingMixed", AllCoresOptions(), 500001, 0, 850000, true},
        TriggerCase{"SortingMixedLater", AllCoresOptions(), 500001, 5, 850000, true},
        TriggerCase{"Writing", {}, 850001}, TriggerCase{"WritingLastLines", {}, 999000},
        TriggerCase{"RunsReading", kRuns, 1}, TriggerCase{"RunsCounting", kRuns, 50000},
        TriggerCase{"RunsWriting", kRuns, 300000}, TriggerCase{"MergeRound", kRuns, 650001},
        TriggerCase{"FinalMerge", kRuns, 900000},
        TriggerCase{"ExceptList", {}, 0, 1, 1, false, DedupMode::KeepOne, true},
        TriggerCase{"ExceptListSorting", {}, 0, 3, 500000, false, DedupMode::KeepOne, true},
        TriggerCase{"ExceptListInRuns", kRuns, 0, 12, 1, false, DedupMode::KeepOne, true},
        TriggerCase{"AllRepeatedSecondWalk", {}, 850001, 0, 1000000, false, DedupMode::AllRepeated},
        TriggerCase{"AllRepeatedFromRuns", kRuns, 930000, 0, 1000000, false,
                    DedupMode::AllRepeated}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace dedup
