#include "shell/pass_job.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "dedup/exceptions.h"

namespace {

using dedup::DedupMode;
using dedup::PassResult;
using dedup::Progress;

// Waits, without a deadline on the pass itself, until the job has ended.
void WaitUntilFinished(const shell::PassJob& job) {
    while (!job.Finished()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(PassJobTest, RunsThePassOnAnotherThreadWithThePathAndMode) {
    std::string seenPath;
    DedupMode seenMode = DedupMode::KeepOne;
    std::thread::id seenThread;
    shell::PassJob job("C:\\data\\list.txt", DedupMode::DropWithOriginal,
                       [&](const std::string& path, DedupMode mode, Progress&) {
                           seenPath = path;
                           seenMode = mode;
                           seenThread = std::this_thread::get_id();
                           PassResult result;
                           result.lines = 6;
                           return result;
                       });
    const shell::PassOutcome outcome = job.Outcome();
    EXPECT_FALSE(outcome.failure);
    EXPECT_EQ(outcome.result.lines, 6u);
    EXPECT_TRUE(job.Finished());
    EXPECT_EQ(seenPath, "C:\\data\\list.txt");
    EXPECT_EQ(seenMode, DedupMode::DropWithOriginal);
    EXPECT_NE(seenThread, std::this_thread::get_id());
}

TEST(PassJobTest, FiguresFollowThePassWhileItRuns) {
    std::atomic<bool> reported{false}, release{false};
    shell::PassJob job("in.txt", DedupMode::KeepOne,
                       [&](const std::string&, DedupMode, Progress& sink) {
                           sink.SetMin(0);
                           sink.SetMax(200);
                           sink.SetPosition(50);
                           reported = true;
                           while (!release) std::this_thread::yield();
                           return PassResult{};
                       });
    while (!reported) std::this_thread::yield();
    const shell::ProgressFigures figures = job.Figures();
    EXPECT_TRUE(figures.rangeSet);
    EXPECT_EQ(figures.min, 0);
    EXPECT_EQ(figures.max, 200);
    EXPECT_EQ(figures.position, 50);
    EXPECT_FALSE(job.Finished());
    release = true;
    EXPECT_FALSE(job.Outcome().failure);
}

TEST(PassJobTest, AStopReachesThePassWhichEndsWithAnAbort) {
    shell::PassJob job("in.txt", DedupMode::KeepOne,
                       [](const std::string&, DedupMode, Progress& sink) -> PassResult {
                           while (!sink.StopRequested()) std::this_thread::yield();
                           throw dedup::EAbort();
                       });
    job.RequestStop();
    WaitUntilFinished(job);
    const shell::PassOutcome outcome = job.Outcome();
    ASSERT_TRUE(outcome.failure);
    EXPECT_THROW(std::rethrow_exception(outcome.failure), dedup::EAbort);
}

TEST(PassJobTest, AFailureOfThePassIsHandedBack) {
    shell::PassJob job("C:\\missing.txt", DedupMode::KeepOne,
                       [](const std::string& path, DedupMode, Progress&) -> PassResult {
                           throw dedup::EFOpenError("Cannot open file " + path);
                       });
    const shell::PassOutcome outcome = job.Outcome();
    ASSERT_TRUE(outcome.failure);
    try {
        std::rethrow_exception(outcome.failure);
    } catch (const dedup::EFOpenError& e) {
        EXPECT_STREQ(e.what(), "Cannot open file C:\\missing.txt");
    }
}

TEST(PassJobTest, DestroyingARunningJobStopsAndWaitsForIt) {
    std::atomic<bool> started{false}, ended{false};
    {
        shell::PassJob job("in.txt", DedupMode::KeepOne,
                           [&](const std::string&, DedupMode, Progress& sink) -> PassResult {
                               started = true;
                               while (!sink.StopRequested()) std::this_thread::yield();
                               ended = true;
                               throw dedup::EAbort();
                           });
        while (!started) std::this_thread::yield();
    }
    EXPECT_TRUE(ended);
}

struct ViewCase {
    shell::ProgressFigures figures;
    shell::BarView view;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const ViewCase& c, std::ostream* os) {
    *os << (c.figures.rangeSet ? "range " : "no range ") << c.figures.min << ".." << c.figures.max
        << " at " << c.figures.position;
}

class BarViewTest : public testing::TestWithParam<ViewCase> {};

TEST_P(BarViewTest, ShowsBusyThenTheRangeAndAPassOverNothingFull) {
    const shell::BarView view = shell::ViewOf(GetParam().figures);
    EXPECT_EQ(view.busy, GetParam().view.busy);
    EXPECT_EQ(view.min, GetParam().view.min);
    EXPECT_EQ(view.max, GetParam().view.max);
    EXPECT_EQ(view.position, GetParam().view.position);
}

INSTANTIATE_TEST_SUITE_P(
    Figures, BarViewTest,
    testing::Values(ViewCase{{.rangeSet = false}, {.busy = true}},
                    ViewCase{{.rangeSet = true, .min = 0, .max = 0, .position = 0},
                             {.min = 0, .max = 1, .position = 1}},
                    ViewCase{{.rangeSet = true, .min = 0, .max = 1000, .position = 250},
                             {.min = 0, .max = 1000, .position = 250}}));

TEST(ModeForCheckBoxTest, TickedDropsRepeatsWithTheirOriginal) {
    EXPECT_EQ(shell::ModeForCheckBox(true), DedupMode::DropWithOriginal);
    EXPECT_EQ(shell::ModeForCheckBox(false), DedupMode::KeepOne);
}

}  // namespace
