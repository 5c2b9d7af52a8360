#include "dedup/dedup_pass.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <ios>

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

INSTANTIATE_TEST_SUITE_P(
    Cases, DedupModesTest,
    ::testing::Values(ModeCase{"Fruit", "pear\napple\npear\nfig\napple\nplum\n",
                               "apple\r\nfig\r\npear\r\nplum\r\n", "fig\r\nplum\r\n"},
                      ModeCase{"OneLine", "x", "x\r\n", "x\r\n"},
                      ModeCase{"AllSame", "a\na\na\n", "a\r\n", ""}, ModeCase{"Empty", "", "", ""},
                      ModeCase{"BlankLinesNeverWritten", "a\n\na\n\n", "a\r\n", ""},
                      ModeCase{"BlankOnly", "\n", "", ""},
                      ModeCase{"CaseVariantsAreDifferentLines", "apple\nApple\napple\n",
                               "Apple\r\napple\r\n", "Apple\r\n"},
                      ModeCase{"CrLfInput", "b\r\na\r\nb\r\n", "a\r\nb\r\n", "a\r\n"},
                      ModeCase{"LongLinesCompareWhole",
                               k99 + "\n" + k100 + "\n" + k101 + "\n" + k100 + "a\n" + k100 + "\n",
                               k99 + "\r\n" + k100 + "\r\n" + k100 + "a\r\n" + k101 + "\r\n",
                               k99 + "\r\n" + k100 + "a\r\n" + k101 + "\r\n"},
                      ModeCase{"MegabyteLines",
                               kMegabyte + "\n" + kMegabyte + "x\n" + kMegabyte + "\n",
                               kMegabyte + "\r\n" + kMegabyte + "x\r\n", kMegabyte + "x\r\n"},
                      // A byte-order mark only counts at the start of the file; bytes
                      // that are not UTF-8 sort as CP1252 reads them ("ÿþ" before "z").
                      ModeCase{"BytesUnchanged", "\t x \n\xff\xfe\n\xef\xbb\xbfz\n",
                               "\t x \r\n\xff\xfe\r\n\xef\xbb\xbfz\r\n",
                               "\t x \r\n\xff\xfe\r\n\xef\xbb\xbfz\r\n"}),
    [](const auto& info) { return info.param.name; });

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
    EXPECT_EQ(ReadFile(dir / "list_out"), "a\r\nb\r\n");
}

TEST_F(DedupPassTest, SecondPassReplacesOutput) {
    WriteFile(dir / "list_out.txt", "stale content that is longer than the new one\r\n");
    EXPECT_EQ(Run("b\na\n", DedupMode::KeepOne), "a\r\nb\r\n");
    EXPECT_EQ(Run("b\na\n", DedupMode::KeepOne), "a\r\nb\r\n");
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
        EXPECT_EQ(ReadFile(dir / "list_out.txt"), "a\r\nb\r\n");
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
