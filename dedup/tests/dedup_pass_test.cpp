#include "dedup/dedup_pass.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <ios>
#include <map>

#include "dedup/exceptions.h"
#include "test_files.h"

namespace dedup {
namespace {

using testing::ReadFile;
using testing::ScopedLocale;
using testing::TempDir;
using testing::WriteFile;

// Records the calls in order, positions apart.
class RecordingProgress : public Progress {
public:
    void SetMin(int32_t min) override { calls.push_back("min " + std::to_string(min)); }
    void SetMax(int32_t max) override { calls.push_back("max " + std::to_string(max)); }
    void SetPosition(int32_t position) override {
        if (positions.empty()) calls.push_back("positions");
        positions.push_back(position);
    }
    std::vector<std::string> calls;
    std::vector<int32_t> positions;
};

class DedupPassTest : public ::testing::Test {
protected:
    // Writes content to name in the scratch directory, runs the pass and returns the
    // output's content.
    std::string Run(const std::string& content, DedupMode mode,
                    const std::string& name = "list.txt") {
        WriteFile(dir / name, content);
        RunDedupPass(dir / name, mode, progress);
        return ReadFile(dir / OutputName(name));
    }
    static std::string OutputName(const std::string& name) {
        const size_t dot = name.rfind('.');
        return name.substr(0, dot) + "_out" + name.substr(dot);
    }

    ScopedLocale locale{"en_US.UTF-8"};
    TempDir dir;
    RecordingProgress progress;
};

struct ModeCase {
    const char* name;
    std::string input;
    std::string keepOne;
    std::string dropWithOriginal;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.name;
}

class DedupModesTest : public DedupPassTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(DedupModesTest, WritesKeptLines) {
    EXPECT_EQ(Run(GetParam().input, DedupMode::KeepOne), GetParam().keepOne);
    EXPECT_EQ(Run(GetParam().input, DedupMode::DropWithOriginal), GetParam().dropWithOriginal);
}

const std::string k99(99, 'q'), k100(100, 'q'), k101(101, 'q'), kMegabyte(1 << 20, 'm');
const std::string kOwnEnd = SystemLineEnd();

INSTANTIATE_TEST_SUITE_P(
    Cases, DedupModesTest,
    ::testing::Values(ModeCase{"Fruit", "pear\napple\npear\nfig\napple\nplum\n",
                               "apple\nfig\npear\nplum\n", "fig\nplum\n"},
                      // Without a line end of its own: the system's.
                      ModeCase{"OneLine", "x", "x" + kOwnEnd, "x" + kOwnEnd},
                      ModeCase{"AllSame", "a\na\na\n", "a\n", ""}, ModeCase{"Empty", "", "", ""},
                      ModeCase{"BlankLinesNeverWritten", "a\n\na\n\n", "a\n", ""},
                      ModeCase{"BlankOnly", "\n", "", ""},
                      ModeCase{"CaseVariantsAreDifferentLines", "apple\nApple\napple\n",
                               "Apple\napple\n", "Apple\n"},
                      ModeCase{"CrLfInput", "b\r\na\r\nb\r\n", "a\r\nb\r\n", "a\r\n"},
                      ModeCase{"LongLinesCompareWhole",
                               k99 + "\n" + k100 + "\n" + k101 + "\n" + k100 + "a\n" + k100 + "\n",
                               k99 + "\n" + k100 + "\n" + k100 + "a\n" + k101 + "\n",
                               k99 + "\n" + k100 + "a\n" + k101 + "\n"},
                      ModeCase{"MegabyteLines",
                               kMegabyte + "\n" + kMegabyte + "x\n" + kMegabyte + "\n",
                               kMegabyte + "\n" + kMegabyte + "x\n", kMegabyte + "x\n"},
                      // A byte-order mark only counts at the start of the file; bytes
                      // that are not UTF-8 sort as CP1252 reads them ("ÿþ" before "z").
                      ModeCase{"BytesUnchanged", "\t x \n\xff\xfe\n\xef\xbb\xbfz\n",
                               "\t x \n\xff\xfe\n\xef\xbb\xbfz\n",
                               "\t x \n\xff\xfe\n\xef\xbb\xbfz\n"}),
    [](const auto& info) { return info.param.name; });

// What ends the lines written: the input's first line end, before any NUL, unless the
// options name one; a text without one gets the system's. In memory, and through runs on
// disk in pieces small enough to cut a CR LF in two; plainly and under rules.
struct LineEndCase {
    const char* name;
    std::string input;
    LineEnd lineEnd;
    std::string output;
};

void PrintTo(const LineEndCase& c, std::ostream* os) {
    *os << c.name;
}

class LineEndTest : public DedupPassTest, public ::testing::WithParamInterface<LineEndCase> {};

TEST_P(LineEndTest, LinesEndAsTheInputsFirstUnlessNamed) {
    const LineEndCase& c = GetParam();
    WriteFile(dir / "list.txt", c.input);
    for (const bool onDisk : {false, true}) {
        for (const bool ruled : {false, true}) {
            PassOptions options = onDisk ? testing::ExternalOptions(0, 2, 2) : PassOptions{};
            options.lineEnd = c.lineEnd;
            options.rules.ignoreSpacing = ruled;  // no line of these has spaces to fold
            RunDedupPass(dir / "list.txt", DedupMode::KeepOne, progress, options);
            EXPECT_EQ(ReadFile(dir / "list_out.txt"), c.output)
                << (onDisk ? "on disk" : "in memory") << (ruled ? ", under a rule" : "");
        }
    }
}

const std::string kSystemEnd = SystemLineEnd();

INSTANTIATE_TEST_SUITE_P(
    Cases, LineEndTest,
    ::testing::Values(
        LineEndCase{"Lf", "b\na\nb\n", LineEnd::AsInput, "a\nb\n"},
        LineEndCase{"CrLf", "b\r\na\r\nb\r\n", LineEnd::AsInput, "a\r\nb\r\n"},
        LineEndCase{"LoneCr", "b\ra\rb\r", LineEnd::AsInput, "a\rb\r"},
        LineEndCase{"CrLfCutAfterItsCr", "x\r\nb\na", LineEnd::AsInput, "a\r\nb\r\nx\r\n"},
        LineEndCase{"TheFirstOfMixed", "cc\rb\r\na\n", LineEnd::AsInput, "a\rb\rcc\r"},
        LineEndCase{"ACrLast", "b\r", LineEnd::AsInput, "b\r"},
        LineEndCase{"NoLineEnd", "b", LineEnd::AsInput, "b" + kSystemEnd},
        LineEndCase{"NoneBeforeTheNul", std::string("b\0a\r\n", 5), LineEnd::AsInput,
                    "b" + kSystemEnd},
        LineEndCase{"Utf16Cr",
                    std::string("\xFF\xFE"
                                "b\0\r\0a\0\r\0",
                                10),
                    LineEnd::AsInput,
                    std::string("\xFF\xFE"
                                "a\0\r\0b\0\r\0",
                                10)},
        LineEndCase{"LfNamedForCrLf", "b\r\na\r\n", LineEnd::Lf, "a\nb\n"},
        LineEndCase{"CrLfNamedForLf", "b\na\n", LineEnd::CrLf, "a\r\nb\r\n"},
        LineEndCase{"CrLfNamedForCr", "b\ra", LineEnd::CrLf, "a\r\nb\r\n"},
        LineEndCase{"LfNamedForNone", "b", LineEnd::Lf, "b\n"}),
    [](const auto& info) { return info.param.name; });

#ifndef _WIN32
// Lines enough for a few runs of small chunks: "line 0" to "line 2", many times over.
std::string NumberedLinesForRuns() {
    std::string content;
    for (int i = 0; i < 3000; ++i) content += "line " + std::to_string(i % 3) + "\n";
    return content;
}

// The runs' folders as the pass sees them: the most files it holds open in each folder at
// once, looked at as the bar moves.
class FolderWatch : public Progress {
public:
    void SetMin(int32_t) override {}
    void SetMax(int32_t) override {}
    void SetPosition(int32_t) override {
        ++positions;
        std::map<std::string, int> now;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            char target[4096] = {};
            if (readlink(entry.path().c_str(), target, sizeof target - 1) > 0)
                ++now[std::filesystem::path(target).parent_path().string()];
        }
        for (const auto& [folder, count] : now) open[folder] = std::max(open[folder], count);
    }
    int positions = 0;
    std::map<std::string, int> open;
};

// A folder named for the runs takes them, and the output's folder only the output; one that cannot
// take a run fails the pass before its input is read, naming the folder.
TEST_F(DedupPassTest, RunsGoToTheTemporaryFolderNamed) {
    std::filesystem::create_directory(dir / "runs");
    std::filesystem::create_directory(dir / "out");
    WriteFile(dir / "file", "");
    WriteFile(dir / "list.txt", NumberedLinesForRuns());
    const struct {
        std::string folder, message;
    } cases[] = {
        {dir / "runs", ""},
        {dir / "runs/", ""},
        {dir / "none",
         "Cannot create file " + dir / "none/.nembrel run: No such file or directory"},
        {dir / "file", "Cannot create file " + dir / "file/.nembrel run: Not a directory"},
    };
    for (const auto& c : cases) {
        PassOptions options = testing::ExternalOptions(64 << 10, 512, 2);
        options.outputPath = dir / "out/list.txt";
        options.temporaryFolder = c.folder;
        FolderWatch watch;
        try {
            RunDedupPass(dir / "list.txt", DedupMode::KeepOne, watch, options);
            EXPECT_EQ("", c.message) << c.folder;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message) << c.folder;
        }
        if (c.message.empty()) {
            EXPECT_GE(watch.open[dir / "runs"], 2) << c.folder;  // runs merged
            EXPECT_EQ(watch.open[dir / "out"], 1) << c.folder;   // the output alone
            EXPECT_EQ(ReadFile(dir / "out/list.txt"), "line 0\nline 1\nline 2\n");
            std::filesystem::remove(dir / "out/list.txt");
        } else {
            EXPECT_EQ(watch.positions, 0) << c.folder;  // nothing read
            EXPECT_FALSE(std::filesystem::exists(dir / "out/list.txt")) << c.folder;
        }
        EXPECT_TRUE(std::filesystem::is_empty(dir / "runs")) << c.folder;
    }
}
#endif

struct ProgressCase {
    const char* name;
    std::string input;
    PassOptions options;
    int32_t max;
    size_t leastPositions;          // positions the bar shows at least, to move steadily
    size_t leastSortPositions = 0;  // of them inside the in-memory sort's share
};

void PrintTo(const ProgressCase& c, std::ostream* os) {
    *os << c.name;
}

class ProgressContractTest : public DedupPassTest,
                             public ::testing::WithParamInterface<ProgressCase> {};

// The range is set once before any position; positions never go back and end at the
// maximum.
TEST_P(ProgressContractTest, RangeOnceThenPositionsUpToMax) {
    const ProgressCase& c = GetParam();
    WriteFile(dir / "list.txt", c.input);
    RunDedupPass(dir / "list.txt", DedupMode::KeepOne, progress, c.options);
    EXPECT_EQ(progress.calls,
              (std::vector<std::string>{"min 0", "max " + std::to_string(c.max), "positions"}));
    ASSERT_FALSE(progress.positions.empty());
    EXPECT_TRUE(std::is_sorted(progress.positions.begin(), progress.positions.end()));
    EXPECT_EQ(progress.positions.back(), c.max);
    EXPECT_GE(progress.positions.size(), c.leastPositions);
    // In memory the sort has the bar from 500000 to 850000.
    EXPECT_GE(std::count_if(progress.positions.begin(), progress.positions.end(),
                            [](int32_t p) { return p > 500000 && p < 850000; }),
              c.leastSortPositions);
}

std::string NumberedLines(int count) {
    std::string content;
    for (int i = 0; i < count; ++i) content += "line " + std::to_string(i * 7 % 1000) + "\n";
    return content;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressContractTest,
    ::testing::Values(ProgressCase{"InMemory", NumberedLines(3000), {}, 1000000, 2},
                      ProgressCase{"InMemoryMixedOnAllCores", testing::MixedScriptLines(3000),
                                   testing::AllCoresOptions(), 1000000, 5, 3},
                      ProgressCase{"External", NumberedLines(3000),
                                   testing::ExternalOptions(64 << 10, 512, 2), 1000000, 100},
                      ProgressCase{"EmptyInputShowsFullBar", "", {}, 0, 1},
                      ProgressCase{"NulFirstIsNotEmpty", std::string("\0a\n", 3), {}, 1000000, 1}),
    [](const auto& info) { return info.param.name; });

TEST_F(DedupPassTest, ResultSaysWhatThePassDid) {
    WriteFile(dir / "list.txt", "b\na\nb\nc\n\n");
    PassResult result = RunDedupPass(dir / "list.txt", DedupMode::KeepOne, progress);
    EXPECT_EQ(result.lines, 5u);
    EXPECT_EQ(result.distinct, 4u);
    EXPECT_EQ(result.written, 3u);
    EXPECT_FALSE(result.external);
    EXPECT_EQ(result.runs, 0u);
    result = RunDedupPass(dir / "list.txt", DedupMode::DropWithOriginal, progress,
                          testing::ExternalOptions(64 << 10, 2, 2));
    EXPECT_EQ(result.lines, 5u);
    EXPECT_EQ(result.distinct, 4u);
    EXPECT_EQ(result.written, 2u);
    EXPECT_TRUE(result.external);
    EXPECT_EQ(result.runs, 5u);  // chunks of 2 bytes: one line each
}

TEST_F(DedupPassTest, OutputWithoutExtensionLosesTrailingFullStop) {
    WriteFile(dir / "list", "b\na\n");
    RunDedupPass(dir / "list", DedupMode::KeepOne, progress);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"list", "list_out"}));
    EXPECT_EQ(ReadFile(dir / "list_out"), "a\nb\n");
}

TEST_F(DedupPassTest, SecondPassReplacesOutput) {
    WriteFile(dir / "list_out.txt", "stale content that is longer than the new one\r\n");
    EXPECT_EQ(Run("b\na\n", DedupMode::KeepOne), "a\nb\n");
    EXPECT_EQ(Run("b\na\n", DedupMode::KeepOne), "a\nb\n");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"list.txt", "list_out.txt"}));
}

// The output is never more open than the input, whatever an earlier output had; the
// umask still applies.
TEST_F(DedupPassTest, OutputTakesTheInputsPermissions) {
    struct Case {
        mode_t input, earlier, umask, output;
    };
    for (const Case c : {Case{0600, 0, 022, 0600}, Case{0644, 0, 027, 0640},
                         Case{0640, 0400, 022, 0640}, Case{0400, 0666, 0, 0400}}) {
        std::filesystem::remove(dir / "list_out.txt");
        WriteFile(dir / "list.txt", "b\na\n");
        ASSERT_EQ(chmod((dir / "list.txt").c_str(), c.input), 0);
        if (c.earlier != 0) {
            WriteFile(dir / "list_out.txt", "earlier\r\n");
            ASSERT_EQ(chmod((dir / "list_out.txt").c_str(), c.earlier), 0);
        }
        const mode_t old = umask(c.umask);
        testing::NullProgress progress;
        RunDedupPass(dir / "list.txt", DedupMode::KeepOne, progress);
        umask(old);
        struct stat info {};
        ASSERT_EQ(stat((dir / "list_out.txt").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, c.output) << std::oct << "input " << c.input;
        EXPECT_EQ(ReadFile(dir / "list_out.txt"), "a\nb\n");
    }
}

TEST_F(DedupPassTest, OutputGetsPermissionsOfNewFile) {
    const mode_t old = umask(027);
    Run("a\n", DedupMode::KeepOne);
    umask(old);
    struct stat info {};
    ASSERT_EQ(stat((dir / "list_out.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

}  // namespace
}  // namespace dedup
