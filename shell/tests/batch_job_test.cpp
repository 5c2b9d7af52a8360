#include "shell/batch_job.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "dedup/exceptions.h"
#include "dedup/pass_meter.h"
#include "test_files.h"

namespace {

using dedup::DedupMode;
using dedup::PassResult;
using dedup::Progress;
using dedup::testing::ReadFile;
using dedup::testing::ScopedLocale;
using dedup::testing::TempDir;
using dedup::testing::WriteFile;

constexpr int32_t kSteps = dedup::PassMeter::kProgressSteps;

// Keeps the batch's bar as a bar would: its range and every position it was given.
class RecordedBar : public Progress {
public:
    void SetMin(int32_t value) override { min = value; }
    void SetMax(int32_t value) override { max = value; }
    void SetPosition(int32_t value) override { positions.push_back(value); }

    int32_t min = -1, max = -1;
    std::vector<int32_t> positions;
};

// What one step of a batch's bar does: a file begins or ends, or its pass reports.
struct Step {
    enum Kind { kBegin, kRange, kPosition, kEnd, kBack } kind;
    int64_t a = 0, b = 0;
};

struct BarCase {
    const char* name;
    std::vector<uint64_t> sizes;
    std::vector<Step> steps;
    std::vector<int32_t> positions;  // as the batch's bar gets them
};

void PrintTo(const BarCase& c, std::ostream* os) {
    *os << c.name;
}

class BatchProgressTest : public testing::TestWithParam<BarCase> {};

TEST_P(BatchProgressTest, EachFileMovesTheBarOverItsShareOfTheBytes) {
    RecordedBar bar;
    shell::BatchProgress progress(bar, GetParam().sizes);
    for (const Step& step : GetParam().steps) {
        switch (step.kind) {
            case Step::kBegin:
                progress.BeginFile(static_cast<size_t>(step.a));
                break;
            case Step::kRange:
                progress.SetMin(static_cast<int32_t>(step.a));
                progress.SetMax(static_cast<int32_t>(step.b));
                break;
            case Step::kPosition:
                progress.SetPosition(static_cast<int32_t>(step.a));
                break;
            case Step::kEnd:
                progress.EndFile();
                break;
            case Step::kBack:
                progress.BackToFileStart();
                break;
        }
    }
    EXPECT_EQ(bar.min, 0);
    EXPECT_EQ(bar.max, kSteps);
    EXPECT_EQ(bar.positions, GetParam().positions);
}

INSTANTIATE_TEST_SUITE_P(
    Batches, BatchProgressTest,
    testing::Values(
        // One file: its pass's own positions, unchanged, whatever its size.
        BarCase{"OneFileShowsItsPassUnchanged",
                {12345},
                {{Step::kBegin, 0},
                 {Step::kRange, 0, kSteps},
                 {Step::kPosition, 1},
                 {Step::kPosition, 333333},
                 {Step::kPosition, kSteps},
                 {Step::kEnd}},
                {1, 333333, kSteps, kSteps}},
        // 100 and 300 bytes: the first file a quarter of the bar, the second the rest.
        BarCase{"TwoFilesByTheirSizes",
                {100, 300},
                {{Step::kBegin, 0},
                 {Step::kRange, 0, 1000},
                 {Step::kPosition, 500},
                 {Step::kEnd},
                 {Step::kBegin, 1},
                 {Step::kRange, 0, 1000},
                 {Step::kPosition, 500},
                 {Step::kEnd}},
                {125000, 250000, 625000, kSteps}},
        // A file that fails before its pass sets a range still sets the bar's and moves it.
        BarCase{"AFailedFileMovesTheBarPastIt",
                {100, 100},
                {{Step::kBegin, 0},
                 {Step::kEnd},
                 {Step::kBegin, 1},
                 {Step::kRange, 0, 10},
                 {Step::kPosition, 5}},
                {500000, 750000}},
        // An empty file (range 0 to 0) takes no share and moves nothing until it ends.
        BarCase{"AnEmptyFileTakesNoShare",
                {0, 50},
                {{Step::kBegin, 0},
                 {Step::kRange, 0, 0},
                 {Step::kPosition, 0},
                 {Step::kEnd},
                 {Step::kBegin, 1},
                 {Step::kRange, 0, 2},
                 {Step::kPosition, 1}},
                {0, 500000}},
        // All empty: equal shares, so the bar still moves from file to file.
        BarCase{"AllEmptyTakeEqualShares",
                {0, 0, 0, 0},
                {{Step::kBegin, 0}, {Step::kEnd}, {Step::kBegin, 1}, {Step::kEnd}},
                {250000, 500000}},
        // A stop goes back to where the files done ended.
        BarCase{"AStopGoesBackToTheFilesDone",
                {1, 1},
                {{Step::kBegin, 0},
                 {Step::kEnd},
                 {Step::kBegin, 1},
                 {Step::kRange, 0, 4},
                 {Step::kPosition, 3},
                 {Step::kBack}},
                {500000, 875000, 500000}},
        // Terabytes of input do not overflow the arithmetic.
        BarCase{"HugeFiles",
                {uint64_t{3} << 40, uint64_t{1} << 40},
                {{Step::kBegin, 1}, {Step::kRange, 0, kSteps}, {Step::kPosition, kSteps / 2}},
                {875000}}),
    [](const auto& info) { return std::string(info.param.name); });

// A stand-in for the core's pass: records the paths and modes it is given, fails for the
// paths named "missing", and holds at "held" until a stop, which it ends with an abort.
struct StandInPass {
    std::vector<std::string> seen;
    std::vector<DedupMode> modes;
    std::atomic<bool> holding{false};

    shell::PassJob::Pass Pass() {
        return [this](const std::string& path, DedupMode mode, Progress& sink) -> PassResult {
            seen.push_back(path);
            modes.push_back(mode);
            sink.SetMin(0);
            sink.SetMax(10);
            if (path.find("missing") != std::string::npos)
                throw dedup::EFOpenError("Cannot open file " + path);
            if (path.find("held") != std::string::npos) {
                holding = true;
                while (!sink.StopRequested()) std::this_thread::yield();
                throw dedup::EAbort();
            }
            sink.SetPosition(10);
            return PassResult{};
        };
    }
};

TEST(BatchJobTest, AFailureDoesNotStopTheOthersAndEachKeepsItsMessage) {
    StandInPass pass;
    shell::BatchJob job({"a.txt", "missing.txt", "b.txt", "missing2.txt"},
                        DedupMode::DropWithOriginal, pass.Pass());
    const shell::BatchOutcome outcome = job.Outcome();
    EXPECT_EQ(pass.seen,
              (std::vector<std::string>{"a.txt", "missing.txt", "b.txt", "missing2.txt"}));
    EXPECT_EQ(pass.modes, std::vector<DedupMode>(4, DedupMode::DropWithOriginal));
    EXPECT_EQ(outcome.written, (std::vector<std::string>{"a.txt", "b.txt"}));
    ASSERT_EQ(outcome.failures.size(), 2u);
    EXPECT_EQ(outcome.failures[0].path, "missing.txt");
    EXPECT_EQ(outcome.failures[0].message, "Cannot open file missing.txt");
    EXPECT_EQ(outcome.failures[1].path, "missing2.txt");
    EXPECT_FALSE(outcome.stopped);
    EXPECT_EQ(job.Figures().position, kSteps);
}

TEST(BatchJobTest, AStopEndsTheFileBeingWrittenAndStartsNoOther) {
    StandInPass pass;
    shell::BatchJob job({"a.txt", "held.txt", "c.txt"}, DedupMode::KeepOne, pass.Pass());
    while (!pass.holding) std::this_thread::yield();
    job.RequestStop();
    const shell::BatchOutcome outcome = job.Outcome();
    EXPECT_EQ(pass.seen, (std::vector<std::string>{"a.txt", "held.txt"}));
    EXPECT_EQ(outcome.written, std::vector<std::string>{"a.txt"});
    EXPECT_TRUE(outcome.failures.empty());
    EXPECT_TRUE(outcome.stopped);
}

// With the core's pass on real files: the good ones are written whatever fails beside
// them; a folder and a FIFO fail with their own messages before any pass, leaving nothing.
TEST(BatchJobTest, WithTheCorePassWhatIsNotAFileFailsAndLeavesNothing) {
    ScopedLocale locale("C.UTF-8");
    TempDir dir;
    WriteFile(dir / "b.txt", "pear\nApple\napple\npear\n");
    WriteFile(dir / "c.txt", "x\r\nx\r\n");
    std::filesystem::create_directory(dir / "folder");
    std::vector<std::string> inputs = {dir / "b.txt", dir / "folder", dir / "missing.txt",
                                       dir / "c.txt"};
#ifndef _WIN32
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    inputs.push_back(dir / "fifo");
#endif
    shell::BatchJob job(inputs, DedupMode::KeepOne, shell::CorePass);
    const shell::BatchOutcome outcome = job.Outcome();

    EXPECT_EQ(ReadFile(dir / "b_out.txt"), "Apple\napple\npear\n");
    EXPECT_EQ(ReadFile(dir / "c_out.txt"), "x\r\n");
    EXPECT_EQ(outcome.written, (std::vector<std::string>{dir / "b.txt", dir / "c.txt"}));
    std::vector<std::string> messages;
    for (const shell::FileFailure& failure : outcome.failures) messages.push_back(failure.message);
    std::vector<std::string> expected = {
        "Cannot open file " + (dir / "folder") + ": Is a directory",
        "Cannot open file " + (dir / "missing.txt") + ": No such file or directory"};
#ifndef _WIN32
    expected.push_back("Cannot open file " + (dir / "fifo") + ": It is not a regular file");
#endif
    EXPECT_EQ(messages, expected);
    std::vector<std::string> names = {"b.txt", "b_out.txt", "c.txt", "c_out.txt", "folder"};
#ifndef _WIN32
    names.insert(names.begin() + 4, "fifo");
#endif
    EXPECT_EQ(dir.Names(), names);
}

// An output that would replace another input of the batch, or another file's output, is
// refused before anything is written, with the create failure naming the other file; the
// other files are still done. On Windows "a." is "a" itself, which clashes all the same.
TEST(BatchJobTest, AnOutputThatIsAlsoAnInputOrAnotherOutputIsRefused) {
    ScopedLocale locale("C.UTF-8");
    TempDir dir;
    WriteFile(dir / "x.txt", "b\na\n");
    WriteFile(dir / "x_out.txt", "q\np\nq\n");
    WriteFile(dir / "a.", "f\ne\n");
    WriteFile(dir / "a", "d\nc\n");
    std::vector<std::string> inputs = {dir / "x.txt", dir / "x_out.txt", dir / "a", dir / "a."};
#ifndef _WIN32
    // Through a link too: y.txt's output name leads to the input z.txt.
    WriteFile(dir / "y.txt", "y\n");
    WriteFile(dir / "z.txt", "z\nz\n");
    ASSERT_EQ(symlink("z.txt", (dir / "y_out.txt").c_str()), 0);
    inputs.push_back(dir / "y.txt");
    inputs.push_back(dir / "z.txt");
#endif
    shell::BatchJob job(inputs, DedupMode::KeepOne, shell::CorePass);
    const shell::BatchOutcome outcome = job.Outcome();

    std::vector<std::string> written = {dir / "x_out.txt", dir / "a"};
    std::vector<std::pair<std::string, std::string>> failures = {
        {dir / "x.txt", "Cannot create file " + (dir / "x_out.txt") + ": It is also the input " +
                            (dir / "x_out.txt")},
        {dir / "a.",
         "Cannot create file " + (dir / "a_out") + ": It is also the output of " + (dir / "a")}};
#ifndef _WIN32
    written.push_back(dir / "z.txt");
    failures.push_back({dir / "y.txt", "Cannot create file " + (dir / "y_out.txt") +
                                           ": It is also the input " + (dir / "z.txt")});
#endif
    EXPECT_EQ(outcome.written, written);
    std::vector<std::pair<std::string, std::string>> failed;
    for (const shell::FileFailure& failure : outcome.failures)
        failed.emplace_back(failure.path, failure.message);
    EXPECT_EQ(failed, failures);
    EXPECT_EQ(ReadFile(dir / "x_out.txt"), "q\np\nq\n");
    EXPECT_EQ(ReadFile(dir / "x_out_out.txt"), "p\nq\n");
    EXPECT_EQ(ReadFile(dir / "a_out"), "c\nd\n");
#ifndef _WIN32
    EXPECT_EQ(ReadFile(dir / "z.txt"), "z\nz\n");
    EXPECT_EQ(ReadFile(dir / "z_out.txt"), "z\n");
#endif
}

struct TextCase {
    const char* name;
    std::vector<shell::FileFailure> failures;
    const char* text;  // null: no box
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class BatchFailureTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(BatchFailureTextTest, OneFailureReadsAsAloneSeveralAreListed) {
    shell::BatchOutcome outcome;
    outcome.failures = GetParam().failures;
    const std::optional<std::string> text = shell::BatchFailureText(outcome);
    if (GetParam().text == nullptr) {
        EXPECT_FALSE(text);
    } else {
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, GetParam().text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, BatchFailureTextTest,
    testing::Values(
        TextCase{"None", {}, nullptr},
        TextCase{"OneAsAlone",
                 {{"/d/missing.txt", "Cannot open file /d/missing.txt"}},
                 "Cannot open file /d/missing.txt."},
        TextCase{"OneWithAnEmptyMessage", {{"/d/a.txt", ""}}, ""},
        TextCase{"SeveralListedEachWithTheFullStopRule",
                 {{"/d/missing.txt", "Cannot open file /d/missing.txt"},
                  {"/d/big.txt", "Cannot write file /d/.nembrel run: No space left on device"},
                  {"/d/odd.txt", ""},
                  {"/d/x.txt", "Failed (3)"}},
                 "4 files were not written:\n\n"
                 "/d/missing.txt\nCannot open file /d/missing.txt.\n\n"
                 "/d/big.txt\nCannot write file /d/.nembrel run: No space left on device.\n\n"
                 "/d/odd.txt\n\n"
                 "/d/x.txt\nFailed (3)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The line over several failures is in the window's language; the core's messages stay
// English, and one failure alone has no such line.
TEST(BatchFailureTextTest, TheLineOverSeveralIsInTheWindowsLanguage) {
    shell::BatchOutcome outcome;
    outcome.failures = {{"/d/a.txt", "Cannot open file /d/a.txt"}};
    EXPECT_EQ(shell::BatchFailureText(outcome, shell::Language::Russian),
              "Cannot open file /d/a.txt.");
    outcome.failures.push_back({"/d/b.txt", "Cannot open file /d/b.txt"});
    EXPECT_EQ(shell::BatchFailureText(outcome, shell::Language::Russian),
              "Не записаны файлы (2):\n\n/d/a.txt\nCannot open file /d/a.txt.\n\n"
              "/d/b.txt\nCannot open file /d/b.txt.");
    EXPECT_EQ(shell::BatchFailureText(outcome, shell::Language::English),
              "2 files were not written:\n\n/d/a.txt\nCannot open file /d/a.txt.\n\n"
              "/d/b.txt\nCannot open file /d/b.txt.");
}

}  // namespace
