// What the pass does under faults and hostile input. Every case checks the promise to the
// user: the input is unchanged, an earlier output is intact (or the new one complete), no
// temporary file is left, and a failure says exactly what failed.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include "dedup/dedup_pass.h"
#include "dedup/exceptions.h"
#include "dedup/files/output_file.h"
#include "dedup/memory/proc_status_posix.h"
#include "reference_model.h"
#include "test_files.h"

#if defined(__SANITIZE_ADDRESS__)
#define NEMBREL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NEMBREL_ASAN 1
#endif
#endif

namespace dedup {
namespace {

using testing::AllCoresOptions;
using testing::Exists;
using testing::ExternalOptions;
using testing::MixedScriptLines;
using testing::NullProgress;
using testing::PassFailure;
using testing::PassFailureInChild;
using testing::ReadFile;
using testing::ScopedLocale;
using testing::TempDir;
using testing::WriteFile;

constexpr char kEarlier[] = "earlier output\r\n";

std::string ManyLines(uint32_t count) {
    std::string content;
    content.reserve(count * 24u);
    for (uint32_t i = 0; i < count; ++i) {
        content.append("line number ").append(std::to_string(i * 7919u % count)).push_back('\n');
    }
    return content;
}

// kEarlierKept: an output written before the pass is still there after it; kNoOutput: no
// output can stand at its name at all.
enum class Outcome { kEarlierKept, kNoOutput };

struct FaultCase {
    const char* name;
    // Prepares the scratch directory; returns the input path.
    std::function<std::string(const TempDir&)> arrange;
    // The failure message, with {in} and {out} for the paths; "" for success.
    std::string message;
    Outcome outcome;
    // Limits for a run in a child process; none runs the pass here.
    rlim_t fileSizeLimit = RLIM_INFINITY;
    rlim_t memoryLimit = RLIM_INFINITY;
    PassOptions options = {};
};

PassOptions BudgetOf(uint64_t bytes) {
    PassOptions options;
    options.memoryBudget = bytes;
    return options;
}

// Names the case in test output instead of dumping its bytes.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

std::string Substitute(std::string text, const std::string& in, const std::string& out) {
    const std::string folder = out.substr(0, out.rfind('/') + 1);
    for (auto [placeholder, value] :
         {std::pair<std::string, std::string>{"{in}", in}, {"{out}", out}, {"{folder}", folder}}) {
        for (size_t at; (at = text.find(placeholder)) != std::string::npos;)
            text.replace(at, placeholder.size(), value);
    }
    return text;
}

class FaultMatrixTest : public ::testing::TestWithParam<FaultCase> {
protected:
    ScopedLocale locale{"en_US.UTF-8"};
    TempDir dir;
};

TEST_P(FaultMatrixTest, KeepsDataSafe) {
    const FaultCase& fault = GetParam();
#ifdef NEMBREL_ASAN
    if (fault.memoryLimit != RLIM_INFINITY)
        GTEST_SKIP() << "the address sanitizer needs unlimited address space";
#endif
    const std::string input = fault.arrange(dir);
    const std::string output = input.substr(0, input.rfind('.')) + "_out.txt";
    struct stat info {};
    const bool inputIsFile = lstat(input.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    const std::string inputBefore = inputIsFile ? ReadFile(input) : "";
    // Where the output can stand, an earlier one stands there before the pass.
    const bool earlier = fault.outcome == Outcome::kEarlierKept && !Exists(output) &&
                         access(output.substr(0, output.rfind('/')).c_str(), F_OK) == 0;
    if (earlier) WriteFile(output, kEarlier);

    std::string message;
    if (fault.fileSizeLimit != RLIM_INFINITY || fault.memoryLimit != RLIM_INFINITY) {
        message = PassFailureInChild(input, fault.fileSizeLimit, fault.memoryLimit, fault.options);
    } else {
        message = PassFailure(input, fault.options);
    }

    EXPECT_EQ(message, Substitute(fault.message, input, output));
    if (inputIsFile) {
        EXPECT_EQ(ReadFile(input), inputBefore);
    }
    if (earlier) {
        EXPECT_EQ(ReadFile(output), kEarlier);
    }
    for (const std::string& name : dir.Names())
        EXPECT_EQ(name.find(".nembrel-"), std::string::npos) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultMatrixTest,
    ::testing::Values(
        FaultCase{"InputMissing", [](const TempDir& d) { return d / "missing.txt"; },
                  "Cannot open file {in}: No such file or directory", Outcome::kEarlierKept},
        FaultCase{"InputIsDirectory",
                  [](const TempDir& d) {
                      mkdir((d / "folder.txt").c_str(), 0755);
                      return d / "folder.txt";
                  },
                  "Cannot open file {in}: Is a directory", Outcome::kEarlierKept},
        FaultCase{"InputIsFifo",
                  [](const TempDir& d) {
                      mkfifo((d / "pipe.txt").c_str(), 0644);
                      return d / "pipe.txt";
                  },
                  "Cannot open file {in}: It is not a regular file", Outcome::kEarlierKept},
        FaultCase{"InputIsDevice",
                  [](const TempDir& d) {
                      EXPECT_EQ(symlink("/dev/zero", (d / "zero.txt").c_str()), 0);
                      return d / "zero.txt";
                  },
                  "Cannot open file {in}: It is not a regular file", Outcome::kEarlierKept},
        FaultCase{"InputPathTooLong",
                  [](const TempDir& d) {
                      std::string path = d.path();
                      while (path.size() <= PATH_MAX) path += "/" + std::string(200, 'f');
                      return path + "/list.txt";
                  },
                  "Cannot open file {in}: File name too long", Outcome::kNoOutput},
        FaultCase{"OutputNameIsDirectory",
                  [](const TempDir& d) {
                      WriteFile(d / "list.txt", "b\na\n");
                      mkdir((d / "list_out.txt").c_str(), 0755);
                      return d / "list.txt";
                  },
                  "Cannot create file {out}: Is a directory", Outcome::kEarlierKept},
        FaultCase{"OutputNameTooLong",
                  [](const TempDir& d) {
                      const std::string input = d / (std::string(250, 'n') + ".txt");
                      WriteFile(input, ManyLines(1000));
                      return input;
                  },
                  "Cannot create file {out}: File name too long", Outcome::kNoOutput},
        FaultCase{"InputFolderMissing", [](const TempDir& d) { return d / "gone/list.txt"; },
                  "Cannot open file {in}: No such file or directory", Outcome::kEarlierKept},
        FaultCase{"DiskFull",
                  [](const TempDir& d) {
                      WriteFile(d / "list.txt", ManyLines(200000));
                      return d / "list.txt";
                  },
                  "Cannot write file {out}: File too large", Outcome::kEarlierKept, 1 << 20},
        FaultCase{"DiskFullWhileWritingRuns",
                  [](const TempDir& d) {
                      WriteFile(d / "list.txt", ManyLines(200000));
                      return d / "list.txt";
                  },
                  "Cannot write file {folder}.nembrel run: File too large", Outcome::kEarlierKept,
                  1 << 20, RLIM_INFINITY, ExternalOptions(1 << 20, 256 << 10, 0)},
        FaultCase{"OutOfMemory",
                  [](const TempDir& d) {
                      WriteFile(d / "list.txt", ManyLines(2000000));
                      return d / "list.txt";
                  },
                  "Unable to insert a line", Outcome::kEarlierKept, RLIM_INFINITY, 160u << 20,
                  BudgetOf(uint64_t{4} << 30)}),
    [](const auto& info) { return info.param.name; });

struct LinkCase {
    const char* name;
    // Makes list.txt and list_out.txt lead to one file, with lines in it.
    void (*arrange)(const TempDir&);
};

void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << c.name;
}

class OutputLeadsToInputTest : public ::testing::TestWithParam<LinkCase> {
protected:
    ScopedLocale locale{"en_US.UTF-8"};
    TempDir dir;
};

// Whatever links join the two names, writing the output would replace the user's only
// copy of the list: the pass refuses before writing anything and leaves both names as
// they were.
TEST_P(OutputLeadsToInputTest, IsRefusedAndBothNamesStay) {
    GetParam().arrange(dir);
    const auto snapshot = [&](const std::string& path) {
        struct stat info {};
        lstat(path.c_str(), &info);
        char target[256] = {};
        (void)!readlink(path.c_str(), target, sizeof target - 1);
        return std::make_tuple(info.st_mode, info.st_ino, std::string(target), ReadFile(path));
    };
    const auto input = snapshot(dir / "list.txt"), output = snapshot(dir / "list_out.txt");

    EXPECT_EQ(PassFailure(dir / "list.txt"),
              "Cannot create file " + (dir / "list_out.txt") + ": It is the input file");
    EXPECT_EQ(snapshot(dir / "list.txt"), input);
    EXPECT_EQ(snapshot(dir / "list_out.txt"), output);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"list.txt", "list_out.txt"}));
}

INSTANTIATE_TEST_SUITE_P(
    Links, OutputLeadsToInputTest,
    ::testing::Values(LinkCase{"InputIsSymlinkToItsOutput",
                               [](const TempDir& d) {
                                   WriteFile(d / "list_out.txt", "b\na\nb\nc\n");
                                   ASSERT_EQ(symlink("list_out.txt", (d / "list.txt").c_str()), 0);
                               }},
                      LinkCase{"OutputIsSymlinkToInput",
                               [](const TempDir& d) {
                                   WriteFile(d / "list.txt", "b\na\nb\n");
                                   ASSERT_EQ(symlink("list.txt", (d / "list_out.txt").c_str()), 0);
                               }},
                      LinkCase{"OutputIsHardLinkToInput",
                               [](const TempDir& d) {
                                   WriteFile(d / "list.txt", "b\na\nb\n");
                                   ASSERT_EQ(
                                       link((d / "list.txt").c_str(), (d / "list_out.txt").c_str()),
                                       0);
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

struct ThroughLinkCase {
    const char* name;
    std::vector<std::string> folders;                        // made first
    std::vector<std::pair<std::string, std::string>> files;  // name, content
    // name, where it points: a target that starts with "/" is taken from the scratch folder
    std::vector<std::pair<std::string, std::string>> links;
    const char* output;   // the output named by the caller, "" for the input's own output name
    const char* message;  // the failure, with {out} for the output's path; "" for success
    const char* written;  // the file that then holds the output
};

void PrintTo(const ThroughLinkCase& c, std::ostream* os) {
    *os << c.name;
}

class OutputThroughLinkTest : public ::testing::TestWithParam<ThroughLinkCase> {
protected:
    ScopedLocale locale{"en_US.UTF-8"};
    TempDir dir;
};

// An output name that is a symbolic link writes the file the link leads to (replaced whole,
// as any output) and keeps the link; a dangling link's file is created. The input is always
// list.txt, with the lines "b", "a", "b" wherever it leads.
TEST_P(OutputThroughLinkTest, WritesTheFileTheLinkLeadsToAndKeepsTheLink) {
    const ThroughLinkCase& c = GetParam();
    for (const std::string& folder : c.folders) ASSERT_EQ(mkdir((dir / folder).c_str(), 0755), 0);
    for (const auto& [name, content] : c.files) WriteFile(dir / name, content);
    const auto pointsTo = [&](const std::string& target) {
        return target.front() == '/' ? dir.path() + target : target;
    };
    for (const auto& [name, target] : c.links)
        ASSERT_EQ(symlink(pointsTo(target).c_str(), (dir / name).c_str()), 0) << name;
    const auto names = [&] {
        std::vector<std::string> all = dir.Names();
        for (const std::string& folder : c.folders) {
            for (const auto& entry : std::filesystem::directory_iterator(dir / folder))
                all.push_back(folder + "/" + entry.path().filename().string());
        }
        std::sort(all.begin(), all.end());
        return all;
    };
    const std::vector<std::string> before = names();
    PassOptions options;
    if (*c.output != '\0') options.outputPath = dir / c.output;
    const std::string output = *c.output != '\0' ? dir / c.output : dir / "list_out.txt";

    EXPECT_EQ(PassFailure(dir / "list.txt", options), Substitute(c.message, "", output));
    for (const auto& [name, target] : c.links) {
        char read[256] = {};
        EXPECT_NE(readlink((dir / name).c_str(), read, sizeof read - 1), -1)
            << name << " is no longer a link";
        EXPECT_EQ(read, pointsTo(target));
    }
    if (*c.message == '\0') {
        EXPECT_EQ(ReadFile(dir / c.written), "a\r\nb\r\n");
        std::vector<std::string> expected = before;
        if (std::find(expected.begin(), expected.end(), c.written) == expected.end())
            expected.push_back(c.written);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names(), expected);
    } else {
        EXPECT_EQ(names(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Links, OutputThroughLinkTest,
    ::testing::Values(ThroughLinkCase{"TheInputItselfThroughALink",
                                      {"real"},
                                      {{"real/list.txt", "b\na\nb\n"}},
                                      {{"list.txt", "real/list.txt"}},
                                      "list.txt",
                                      "",
                                      "real/list.txt"},
                      ThroughLinkCase{"ADanglingLinkCreatesItsFile",
                                      {"real"},
                                      {{"list.txt", "b\na\nb\n"}},
                                      {{"out.txt", "real/new.txt"}},
                                      "out.txt",
                                      "",
                                      "real/new.txt"},
                      ThroughLinkCase{"ADanglingLinkIntoAMissingFolder",
                                      {},
                                      {{"list.txt", "b\na\nb\n"}},
                                      {{"out.txt", "gone/new.txt"}},
                                      "out.txt",
                                      "Cannot create file {out}: No such file or directory",
                                      ""},
                      ThroughLinkCase{"TheOutputsOwnNameIsALink",
                                      {"real"},
                                      {{"list.txt", "b\na\nb\n"}, {"real/kept.txt", "earlier\r\n"}},
                                      {{"list_out.txt", "real/kept.txt"}},
                                      "",
                                      "",
                                      "real/kept.txt"},
                      ThroughLinkCase{"AChainOfLinks",
                                      {"real"},
                                      {{"list.txt", "b\na\nb\n"}, {"real/end.txt", "earlier\r\n"}},
                                      {{"out.txt", "hop.txt"},
                                       {"hop.txt", "/real/next.txt"},
                                       {"real/next.txt", "end.txt"}},
                                      "out.txt",
                                      "",
                                      "real/end.txt"},
                      ThroughLinkCase{"ATargetRelativeToTheLinksFolder",
                                      {"real", "sub"},
                                      {{"list.txt", "b\na\nb\n"}},
                                      {{"sub/out.txt", "../real/out.txt"}},
                                      "sub/out.txt",
                                      "",
                                      "real/out.txt"},
                      ThroughLinkCase{"ALoop",
                                      {},
                                      {{"list.txt", "b\na\nb\n"}},
                                      {{"out.txt", "loop.txt"}, {"loop.txt", "out.txt"}},
                                      "out.txt",
                                      "Cannot create file {out}: Too many levels of symbolic links",
                                      ""}),
    [](const auto& info) { return std::string(info.param.name); });

// In a sticky folder everyone may write to (/tmp), a link another user put at the output's
// name is never followed: it would lead one user's output onto another's file. One's own
// link there is followed as anywhere.
TEST(OutputThroughLink, AnotherUsersLinkInAStickyFolderIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a link to another user takes root";
    ScopedLocale locale{"en_US.UTF-8"};
    TempDir dir;
    const std::string shared = dir / "shared";
    ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    WriteFile(shared + "/list.txt", "b\na\nb\n");
    WriteFile(dir / "victim.txt", "kept\n");
    ASSERT_EQ(symlink((dir / "victim.txt").c_str(), (shared + "/list_out.txt").c_str()), 0);
    ASSERT_EQ(lchown((shared + "/list_out.txt").c_str(), 65534, 65534), 0);
    EXPECT_EQ(PassFailure(shared + "/list.txt"),
              "Cannot create file " + shared + "/list_out.txt: Permission denied");
    EXPECT_EQ(ReadFile(dir / "victim.txt"), "kept\n");

    ASSERT_EQ(lchown((shared + "/list_out.txt").c_str(), 0, 0), 0);
    EXPECT_EQ(PassFailure(shared + "/list.txt"), "");
    EXPECT_EQ(ReadFile(dir / "victim.txt"), "a\r\nb\r\n");
}

// A missing input is reported as such even where no file can be made beside it (here a
// folder that takes no new files, even from root).
TEST(InputFirst, AMissingInputIsReportedWhereNothingCanBeCreated) {
    ScopedLocale locale("en_US.UTF-8");
    EXPECT_EQ(PassFailure("/proc/nembrel-missing.txt"),
              "Cannot open file /proc/nembrel-missing.txt: No such file or directory");
}

// A name too long for the folder fails as the output is created, before the pass reads
// anything: the pass's own file has a short name and would only fail to be renamed at
// the end, after the whole list was read and sorted.
TEST(OutputName, TooLongFailsBeforeAnythingIsRead) {
    TempDir dir;
    const std::string path = dir / (std::string(251, 'n') + "_out.txt");
    try {
        OutputFile output(path);
        ADD_FAILURE() << "the output was created";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "Cannot create file " + path + ": File name too long");
    }
    EXPECT_TRUE(dir.Names().empty());
}

// A list named without its folder: a full disk while the runs are written still names
// the folder in full.
TEST(RunFiles, AFullDiskNamesTheFolderInFull) {
    ScopedLocale locale("en_US.UTF-8");
    TempDir dir;
    WriteFile(dir / "list.txt", ManyLines(200000));
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const std::string message = PassFailureInChild("list.txt", 1 << 20, RLIM_INFINITY,
                                                   ExternalOptions(1 << 20, 256 << 10, 0));
    std::filesystem::current_path(before);
    EXPECT_EQ(message, "Cannot write file " + (dir / ".nembrel run: File too large"));
}

// Two lines longer than the part a sort key holds, equal in it and differing only after
// it, are ordered by their ends ("…a" before "…B"), not by their bytes; in UTF-8 and in an
// 8-bit set.
TEST(LongLines, AreOrderedByTheirWholeText) {
    for (const auto& [locale, letter] :
         {std::pair<const char*, std::string>{"ru_RU.UTF-8", "я"}, {"ru_RU.CP1251", "\xff"}}) {
        ScopedLocale scoped(locale);
        TempDir dir;
        std::string common;
        common.reserve((size_t{1} << 26) + 8);
        while (common.size() < (size_t{1} << 26)) common += letter;
        WriteFile(dir / "list.txt", common + "B\n" + common + "a\n");
        EXPECT_EQ(PassFailure(dir / "list.txt"), "") << locale;
        const std::string written = ReadFile(dir / "list_out.txt");
        ASSERT_EQ(written.size(), 2 * (common.size() + 3)) << locale;
        EXPECT_EQ(written[common.size()], 'a') << locale;
        EXPECT_EQ(written[2 * common.size() + 3], 'B') << locale;
    }
}

// Marks a path append-only or immutable for the life of the object (root, and a file
// system that keeps such marks, only).
class ScopedAttribute {
public:
    ScopedAttribute(std::string path, const char* attribute)
        : path_(std::move(path)), attribute_(attribute) {
        marked_ =
            std::system(("chattr +" + attribute_ + " '" + path_ + "' 2>/dev/null").c_str()) == 0;
    }
    ~ScopedAttribute() {
        if (marked_) (void)!std::system(("chattr -" + attribute_ + " '" + path_ + "'").c_str());
    }
    bool Marked() const { return marked_; }

private:
    std::string path_, attribute_;
    bool marked_ = false;
};

// Where entries can be added but not renamed or removed, the finished output could never
// take its name: the pass refuses at once and leaves nothing it could not take away.
TEST(RenamesRefused, NothingIsLeftBehind) {
    ScopedLocale locale("en_US.UTF-8");
    for (const bool earlierImmutable : {false, true}) {
        TempDir dir;
        WriteFile(dir / "list.txt", "b\na\n");
        if (earlierImmutable) WriteFile(dir / "list_out.txt", kEarlier);
        ScopedAttribute mark(earlierImmutable ? dir / "list_out.txt" : dir.path(),
                             earlierImmutable ? "i" : "a");
        if (!mark.Marked()) GTEST_SKIP() << "chattr is not available here";
        EXPECT_EQ(PassFailure(dir / "list.txt"),
                  "Cannot create file " + (dir / "list_out.txt") + ": Operation not permitted");
        EXPECT_EQ(dir.Names(), earlierImmutable
                                   ? (std::vector<std::string>{"list.txt", "list_out.txt"})
                                   : std::vector<std::string>{"list.txt"});
    }
}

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
#ifdef NEMBREL_ASAN
    GTEST_SKIP() << "the address sanitizer's own memory would count";
#endif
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
#ifdef NEMBREL_ASAN
    GTEST_SKIP() << "the address sanitizer needs unlimited address space";
#endif
    ScopedLocale locale("en_US.UTF-8");
    TempDir dir;
    WriteFile(dir / "list.txt", ManyLines(2000000));
    EXPECT_EQ(PassFailureInChild(dir / "list.txt", RLIM_INFINITY, 160u << 20), "");
    const std::string limited = ReadFile(dir / "list_out.txt");
    EXPECT_EQ(PassFailure(dir / "list.txt"), "");
    EXPECT_TRUE(ReadFile(dir / "list_out.txt") == limited);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"list.txt", "list_out.txt"}));
}

struct HostileCase {
    const char* name;
    const char* locale;
    std::string content;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

class HostileContentTest : public ::testing::TestWithParam<HostileCase> {
protected:
    TempDir dir;
};

// Whatever the bytes, both modes write what the plain model says, and the input stays.
TEST_P(HostileContentTest, WritesWhatTheModelSays) {
    const HostileCase& hostile = GetParam();
    ScopedLocale locale(hostile.locale);
    WriteFile(dir / "in.txt", hostile.content);
    // In memory; in runs of a few bytes under the smallest budget, merged two at a time;
    // and under a budget of 1M, three at a time.
    const PassOptions budgets[] = {
        {}, ExternalOptions(64 << 10, 2, 2), ExternalOptions(1 << 20, 5, 3)};
    for (const PassOptions& options : budgets) {
        for (const bool drop : {false, true}) {
            NullProgress progress;
            RunDedupPass(dir / "in.txt", drop ? DedupMode::DropWithOriginal : DedupMode::KeepOne,
                         progress, options);
            EXPECT_EQ(ReadFile(dir / "in_out.txt"),
                      reference::ExpectedOutput(hostile.content, hostile.locale, drop))
                << (drop ? "DropWithOriginal" : "KeepOne") << ", budget " << options.memoryBudget;
        }
    }
    EXPECT_EQ(ReadFile(dir / "in.txt"), hostile.content);
}

INSTANTIATE_TEST_SUITE_P(
    Contents, HostileContentTest,
    ::testing::Values(
        HostileCase{"NulBytes", "en_US.UTF-8", std::string("b\na\nb\0c\nd\n", 10)},
        HostileCase{"NulFirst", "en_US.UTF-8", std::string("\0a\n", 3)},
        HostileCase{"InvalidUtf8", "en_US.UTF-8",
                    "\xff\n\xc3\n\xc3\xa9\n\xed\xa0\x80\n\xf4\x90\x80\x80\n\xc3\n\xe9\n"},
        HostileCase{"Cp1251", "ru_RU.CP1251",
                    "\xcf\xf0\xe8\xe2\xe5\xf2\n\xef\xf0\xe8\xe2\xe5\xf2\n\xb8\n\xa8\n"},
        HostileCase{"Utf8InCp1251Locale", "ru_RU.CP1251", "\xd0\xaf\n\xd1\x8f\nz\n"},
        HostileCase{"OnlyCrs", "en_US.UTF-8", "\r\r\r\r"},
        HostileCase{"LfCrPairs", "en_US.UTF-8", "a\n\rb\n\ra\n\r"},
        HostileCase{"OneByte", "en_US.UTF-8", "x"}, HostileCase{"OneBreak", "en_US.UTF-8", "\n"},
        HostileCase{"ControlCharacters", "en_US.UTF-8",
                    "\x01"
                    "a\na\n\ta\n\x7f\n\x01\n"},
        HostileCase{"CaseAndAccents", "de_DE.UTF-8",
                    "Stra\xc3\x9f"
                    "e\nSTRASSE\nstra\xc3\x9f"
                    "e\nStrasse\n"},
        HostileCase{"NoFastPathLocale", "da_DK.UTF-8", "aa\nab\nAa\naa\nz\n\xc3\xa5\n"}),
    [](const auto& info) { return info.param.name; });

// Large enough for the two-thread paths of counting and sorting, with case variants,
// shared prefixes, Cyrillic, bad bytes and every kind of line break.
TEST(HostileContent, LargeInputMatchesModel) {
    ScopedLocale locale("ru_RU.UTF-8");
    TempDir dir;
    std::string content;
    const char* const breaks[] = {"\n", "\r\n", "\r", "\n\r"};
    const char* const stems[] = {"keyword ",   "KeyWord ", "ключ ", "КЛЮЧ ",
                                 "mail@host.", "\xff\xfe", "",      "ёлка "};
    uint32_t state = 12345;
    for (int i = 0; i < 120000; ++i) {
        state = state * 1103515245u + 12345u;
        content += stems[(state >> 8) % std::size(stems)];
        content += std::to_string((state >> 12) % 40000);
        content += breaks[(state >> 4) % std::size(breaks)];
    }
    WriteFile(dir / "in.txt", content);
    for (const bool drop : {false, true}) {
        NullProgress progress;
        RunDedupPass(dir / "in.txt", drop ? DedupMode::DropWithOriginal : DedupMode::KeepOne,
                     progress);
        EXPECT_TRUE(ReadFile(dir / "in_out.txt") ==
                    reference::ExpectedOutput(content, "ru_RU.UTF-8", drop))
            << (drop ? "DropWithOriginal" : "KeepOne");
    }
}

// Line feeds undercount lines that end in lone CRs: the counting table must grow.
TEST(HostileContent, LoneCrLinesOutnumberLineFeeds) {
    ScopedLocale locale("en_US.UTF-8");
    TempDir dir;
    std::string content;
    for (int i = 0; i < 30000; ++i) content += "item " + std::to_string(i % 20000) + "\r";
    content += "last\n";
    WriteFile(dir / "in.txt", content);
    NullProgress progress;
    const PassResult result = RunDedupPass(dir / "in.txt", DedupMode::DropWithOriginal, progress);
    EXPECT_EQ(result.lines, 30001u);
    EXPECT_EQ(result.distinct, 20001u);
    EXPECT_TRUE(ReadFile(dir / "in_out.txt") ==
                reference::ExpectedOutput(content, "en_US.UTF-8", true));
}

TEST(HostileContent, HugeSingleLine) {
    TempDir dir;
    const std::string line(100u << 20, 'q');
    WriteFile(dir / "in.txt", line + "\n");
    NullProgress progress;
    const PassResult result = RunDedupPass(dir / "in.txt", DedupMode::DropWithOriginal, progress);
    EXPECT_EQ(result.lines, 1u);
    EXPECT_TRUE(ReadFile(dir / "in_out.txt") == line + "\r\n");
}

TEST(HostileContent, TenMillionEmptyLines) {
    TempDir dir;
    WriteFile(dir / "in.txt", std::string(10000000, '\n'));
    NullProgress progress;
    const PassResult result = RunDedupPass(dir / "in.txt", DedupMode::KeepOne, progress);
    EXPECT_EQ(result.lines, 10000000u);
    EXPECT_EQ(result.distinct, 1u);
    EXPECT_EQ(ReadFile(dir / "in_out.txt"), "");
}

// Another program rewrites the input, longer and shorter, while passes read it: no
// crash, and every line written is one the file held (or the start of one, where a
// read met the file cut short).
TEST(HostileContent, InputChangingWhileRead) {
    TempDir dir;
    const std::string path = dir / "in.txt";
    std::vector<std::string> versions;
    std::set<std::string> known;
    for (int v = 0; v < 4; ++v) {
        std::string content;
        for (int i = 0; i < 20000 * (v + 1); ++i) {
            const std::string line = std::to_string(v) + " line " + std::to_string(i % 5000);
            known.insert(line);
            content += line + "\n";
        }
        versions.push_back(content);
    }
    WriteFile(path, versions[0]);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (size_t round = 0; !done; ++round) {
            WriteFile(path, versions[round % versions.size()]);
        }
    });
    for (int pass = 0; pass < 20; ++pass) {
        NullProgress progress;
        try {
            RunDedupPass(path, DedupMode::KeepOne, progress);
        } catch (const Exception& e) {
            ADD_FAILURE() << e.Message();
        }
        const std::string written = ReadFile(dir / "in_out.txt");
        for (size_t start = 0, end; (end = written.find("\r\n", start)) != std::string::npos;
             start = end + 2) {
            const std::string line = written.substr(start, end - start);
            const auto candidate = known.lower_bound(line);
            EXPECT_TRUE(candidate != known.end() && candidate->compare(0, line.size(), line) == 0)
                << line;
        }
    }
    done = true;
    writer.join();
}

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
};

void PrintTo(const TriggerCase& c, std::ostream* os) {
    *os << c.name;
}

class InterruptedPassTest : public ::testing::TestWithParam<TriggerCase> {
protected:
    void SetUp() override {
        WriteFile(dir / "list.txt",
                  GetParam().mixedScripts ? MixedScriptLines(20000) : ManyLines(200000));
        WriteFile(dir / "list_out.txt", kEarlier);
    }
    // Nothing of the pass is left: the input and the earlier output, as they were.
    void ExpectUntouched() {
        EXPECT_EQ(dir.Names(), (std::vector<std::string>{"list.txt", "list_out.txt"}));
        EXPECT_EQ(ReadFile(dir / "list_out.txt"), kEarlier);
    }
    ScopedLocale locale{"en_US.UTF-8"};
    TempDir dir;
};

TEST_P(InterruptedPassTest, StopLeavesNothing) {
    TriggerProgress progress(GetParam().at, TriggerProgress::Action::kStop, GetParam().skipPolls);
    EXPECT_THROW(RunDedupPass(dir / "list.txt", DedupMode::KeepOne, progress, GetParam().options),
                 EAbort);
    EXPECT_LT(progress.position(), GetParam().stopsBefore);
    ExpectUntouched();
}

TEST_P(InterruptedPassTest, KillLeavesNothing) {
    const pid_t child = fork();
    if (child == 0) {
        TriggerProgress progress(GetParam().at, TriggerProgress::Action::kKill);
        try {
            RunDedupPass(dir / "list.txt", DedupMode::KeepOne, progress, GetParam().options);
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
// 850000, writing the output; in runs on disk: writing runs to 650000, then merging.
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
        TriggerCase{"FinalMerge", kRuns, 900000}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace dedup
