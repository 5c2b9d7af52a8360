// The sorted runs on disk must give, byte for byte, what the pass gives in memory, for any
// budget, chunk length and number of runs merged at once.

#include "dedup/external/external_sort.h"

#include <gtest/gtest.h>

#include <string>

#include "dedup/dedup_pass.h"
#include "dedup/exceptions.h"
#include "dedup/files/scratch_file.h"
#include "dedup/rules/run_file.h"
#include "test_files.h"

namespace dedup {
namespace {

using testing::ExternalOptions;
using testing::NullProgress;
using testing::ReadFile;
using testing::ScopedLocale;
using testing::TempDir;
using testing::WriteFile;

struct RandomCase {
    const char* name;
    const char* locale;
    uint32_t seed;
    int lines;
    PassOptions external;
};

void PrintTo(const RandomCase& c, std::ostream* os) {
    *os << c.name;
}

// Lines from a small vocabulary, so that repeats fall in different chunks: case variants,
// shared prefixes, Cyrillic, accents, bad bytes, tabs, empty lines, every kind of break.
std::string RandomContent(uint32_t seed, int lines) {
    static const char* const kWords[] = {"apple", "Apple", "APPLE", "ключ", "Ключ", "caf\xc3\xa9",
                                         "cafe",  "\xff",  "a\tb",  "",     "zz",   "a-b",
                                         "ab",    "a b",   "10",    "9",    "ёж",   "Straße"};
    static const char* const kBreaks[] = {"\n", "\r\n", "\r", "\n\r"};
    std::string content;
    uint32_t state = seed;
    auto next = [&state] { return (state = state * 1103515245u + 12345u) >> 8; };
    for (int i = 0; i < lines; ++i) {
        const int words = static_cast<int>(next() % 3);
        for (int w = 0; w <= words; ++w) content += kWords[next() % std::size(kWords)];
        if (next() % 4 == 0) content += std::to_string(next() % 50);
        content += kBreaks[next() % std::size(kBreaks)];
    }
    return content;
}

class ExternalSortTest : public ::testing::TestWithParam<RandomCase> {
protected:
    // Runs the pass with options in both modes; returns both outputs and checks that the
    // pass left nothing of its own.
    std::string Run(const PassOptions& options, PassResult* last = nullptr) {
        std::string outputs;
        for (const DedupMode mode : {DedupMode::KeepOne, DedupMode::DropWithOriginal}) {
            NullProgress progress;
            const PassResult result = RunDedupPass(dir / "in.txt", mode, progress, options);
            if (last != nullptr) *last = result;
            outputs += ReadFile(dir / "in_out.txt") + "|";
            EXPECT_EQ(dir.Names(), (std::vector<std::string>{"in.txt", "in_out.txt"}));
        }
        return outputs;
    }

    TempDir dir;
};

TEST_P(ExternalSortTest, SameBytesAsInMemory) {
    const RandomCase& c = GetParam();
    ScopedLocale locale(c.locale);
    WriteFile(dir / "in.txt", RandomContent(c.seed, c.lines));
    PassResult inMemory, external;
    const std::string expected = Run({}, &inMemory);
    EXPECT_TRUE(Run(c.external, &external) == expected);
    EXPECT_FALSE(inMemory.external);
    EXPECT_TRUE(external.external);
    EXPECT_GT(external.runs, 1u);
    EXPECT_EQ(external.lines, inMemory.lines);
    EXPECT_EQ(external.distinct, inMemory.distinct);
    EXPECT_EQ(external.written, inMemory.written);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ExternalSortTest,
    ::testing::Values(
        RandomCase{"TinyChunksTwoWayMerge", "en_US.UTF-8", 1, 300,
                   ExternalOptions(64 << 10, 16, 2)},
        RandomCase{"SmallChunksThreeWayMerge", "ru_RU.UTF-8", 2, 2000,
                   ExternalOptions(64 << 10, 200, 3)},
        RandomCase{"Budget64K", "en_US.UTF-8", 3, 20000, ExternalOptions(64 << 10, 1 << 20, 0)},
        RandomCase{"Budget1M", "de_DE.UTF-8", 4, 60000, ExternalOptions(1 << 20, 1 << 20, 0)},
        RandomCase{"NoAsciiFastPath", "da_DK.UTF-8", 5, 2000, ExternalOptions(64 << 10, 300, 2)},
        RandomCase{"Cp1251", "ru_RU.CP1251", 6, 2000, ExternalOptions(64 << 10, 300, 4)},
        RandomCase{"RootCollation", "C", 7, 2000, ExternalOptions(64 << 10, 100, 2)}),
    [](const auto& info) { return info.param.name; });

// Keeps the bar's last position.
class LastPosition : public Progress {
public:
    void SetMin(int32_t) override {}
    void SetMax(int32_t) override {}
    void SetPosition(int32_t position) override { last = position; }
    int32_t last = -1;
};

struct MergeCase {
    const char* name;
    PassOptions options;
};

void PrintTo(const MergeCase& c, std::ostream* os) {
    *os << c.name;
}

class MergeShareTest : public ::testing::TestWithParam<MergeCase> {};

// The merge's ticks add up to its share: when the sort returns, the bar stands at its last
// step before the maximum (kept for the output in place), with no jump left for the end.
TEST_P(MergeShareTest, MergeTicksFillItsShare) {
    ScopedLocale locale("en_US.UTF-8");
    TempDir dir;
    WriteFile(dir / "in.txt", RandomContent(8, 3000));
    const PassOptions& options = GetParam().options;
    InputFile file(dir / "in.txt");
    TextInput input(file);
    LineCollator collator("en_US.UTF-8");
    LastPosition progress;
    PassMeter meter(progress, false);
    const ExternalSortResult result =
        SortExternally(input, dir.path() + "/", collator, options.memoryBudget, options.tuning,
                       meter, 0.5, {}, [](const LineGroup&) {});
    EXPECT_GT(result.runs, 2u);
    EXPECT_EQ(progress.last, PassMeter::kProgressSteps - 1);
}

PassOptions WholeLastMerge(PassOptions options) {
    options.tuning.parallelMergeBytes = uint64_t{1} << 40;
    return options;
}

INSTANTIATE_TEST_SUITE_P(
    Merges, MergeShareTest,
    ::testing::Values(
        MergeCase{"OneRoundWhole", WholeLastMerge(ExternalOptions(64 << 10, 4096, 64))},
        MergeCase{"OneRoundInHalves", ExternalOptions(64 << 10, 4096, 64)},
        MergeCase{"RoundsThenWhole", WholeLastMerge(ExternalOptions(64 << 10, 1024, 2))},
        MergeCase{"RoundsThenHalves", ExternalOptions(64 << 10, 1024, 3)}),
    [](const auto& info) { return info.param.name; });

// A line longer than a chunk makes its own chunk, beyond the budget.
TEST(ExternalSort, LineLongerThanChunk) {
    ScopedLocale locale("en_US.UTF-8");
    TempDir dir;
    const std::string longLine(300 << 10, 'w');
    WriteFile(dir / "in.txt", "b\n" + longLine + "\na\n" + longLine + "\r\nb");
    NullProgress progress;
    const PassResult result = RunDedupPass(dir / "in.txt", DedupMode::KeepOne, progress,
                                           ExternalOptions(64 << 10, 4 << 10, 2));
    EXPECT_TRUE(result.external);
    EXPECT_TRUE(ReadFile(dir / "in_out.txt") == "a\nb\n" + longLine + "\n");
    EXPECT_EQ(result.lines, 5u);
}

// Short lines cost more than their bytes: a file small enough for the budget whose lines
// are not goes to disk once its lines are counted.
TEST(ExternalSort, ManyShortLinesGoToDisk) {
    ScopedLocale locale("en_US.UTF-8");
    TempDir dir;
    std::string content;
    for (int i = 0; i < 200000; ++i)
        content += static_cast<char>('a' + i * 7919 % 26) + std::string("\n");
    WriteFile(dir / "in.txt", content);
    NullProgress progress;
    PassOptions options;
    options.memoryBudget = 2 << 20;
    const PassResult result = RunDedupPass(dir / "in.txt", DedupMode::KeepOne, progress, options);
    EXPECT_TRUE(result.external);
    EXPECT_EQ(result.lines, 200000u);
    std::string expected;
    for (char c = 'a'; c <= 'z'; ++c) expected += std::string(1, c) + "\n";
    EXPECT_EQ(ReadFile(dir / "in_out.txt"), expected);
}

// A merge gives back the disk space of what it has read as it goes, so that the runs and
// what they are merged into do not take the room twice over; a reader that may read again
// keeps it.
TEST(RunFiles, AMergeGivesBackWhatItHasRead) {
    TempDir dir;
    ScratchFile file(dir.path() + "/");
    RunWriter writer(file, 1 << 16, 1024);
    writer.BeginRun();
    for (int i = 0; i < 400000; ++i) writer.Add("line number " + std::to_string(i), 1, true);
    const RunExtent run = writer.EndRun();
    ASSERT_GT(file.AllocatedBytes(), uint64_t{6} << 20);

    RunReader keeping(file, run.begin, run.end, 1 << 16);
    while (keeping.Next()) {
    }
    EXPECT_GT(file.AllocatedBytes(), uint64_t{6} << 20);

    RunReader releasing(file, run.begin, run.end, 1 << 16, true);
    int records = 0;
    for (; releasing.Next(); ++records) {
        ASSERT_EQ(releasing.Line(), "line number " + std::to_string(records));
    }
    EXPECT_EQ(records, 400000);
    if (file.AllocatedBytes() > (uint64_t{6} << 20) && !file.Release(0, 1 << 20))
        GTEST_SKIP() << "this file system cannot free a file's blocks";
    EXPECT_LE(file.AllocatedBytes(), uint64_t{2} << 20);
}

// Runs of several MiB, merged in two halves at once, each giving back what it has read:
// the same bytes as in memory (a half never frees what the other still reads).
TEST(RunFiles, HalvesThatGiveBackTheirBytesMergeRight) {
    ScopedLocale locale("en_US.UTF-8");
    TempDir dir;
    std::string content;
    for (uint32_t i = 0; i < 600000; ++i)
        content += "entry " + std::to_string(i * 2654435761u % 400000) + " of the list\n";
    WriteFile(dir / "in.txt", content);
    NullProgress progress;
    RunDedupPass(dir / "in.txt", DedupMode::KeepOne, progress);
    const std::string inMemory = ReadFile(dir / "in_out.txt");
    const PassResult result = RunDedupPass(dir / "in.txt", DedupMode::KeepOne, progress,
                                           ExternalOptions(uint64_t{16} << 20, 4 << 20, 0));
    EXPECT_TRUE(result.external);
    EXPECT_GE(result.runs, 3u);
    EXPECT_TRUE(ReadFile(dir / "in_out.txt") == inMemory);
}

struct CutCase {
    const char* name;
    int64_t endFromRunEnd;  // where the reader is told the run ends, from where it does
    size_t wholeRecords;    // the records before the cut
};

void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.name;
}

class RunCutShortTest : public ::testing::TestWithParam<CutCase> {};

// A run that holds less than was written to it is an I/O failure that names the run file,
// not memory running out.
TEST_P(RunCutShortTest, SaysTheRunFileEndedEarly) {
    TempDir dir;
    ScratchFile file(dir.path() + "/");
    RunWriter writer(file, 64, 1);
    writer.BeginRun();
    writer.Add("apple", 1, true);
    writer.Add(std::string(200, 'z'), 3, true);  // 203 bytes: count, two of length, the line
    const RunExtent run = writer.EndRun();
    RunReader reader(file, run.begin, run.end + GetParam().endFromRunEnd, 64);
    size_t records = 0;
    try {
        while (reader.Next()) ++records;
        ADD_FAILURE() << "the run read to its end";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message(),
                  "Cannot read file " + (dir / ".nembrel run") + ": Unexpected end of file");
    }
    EXPECT_EQ(records, GetParam().wholeRecords);
}

INSTANTIATE_TEST_SUITE_P(Cuts, RunCutShortTest,
                         ::testing::Values(CutCase{"InTheLine", -1, 1},
                                           CutCase{"InTheLength", -201, 1},
                                           CutCase{"FileShorterThanTheRun", 5, 2}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace dedup
