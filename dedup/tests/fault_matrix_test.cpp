// What the pass does when the system fails it: a full disk, memory running out, a folder or
// a file where its files must go, a name too long, renames refused. Every case checks the
// promise to the user: the input is unchanged, an earlier output is intact (or the new one
// complete), no temporary file is left, and a failure says exactly what failed.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "dedup/dedup_pass.h"
#include "dedup/exceptions.h"
#include "dedup/files/output_file.h"
#include "test_files.h"

namespace dedup {
namespace {

using testing::Exists;
using testing::ExternalOptions;
using testing::kEarlierOutput;
using testing::kUnderAddressSanitizer;
using testing::ManyLines;
using testing::PassFailure;
using testing::PassFailureInChild;
using testing::ReadFile;
using testing::ScopedLocale;
using testing::Substitute;
using testing::TempDir;
using testing::WriteFile;

// kEarlierOutputKept: an output written before the pass is still there after it; kNoOutput: no
// output can stand at its name at all.
enum class Outcome { kEarlierOutputKept, kNoOutput };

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

class FaultMatrixTest : public ::testing::TestWithParam<FaultCase> {
protected:
    ScopedLocale locale{"en_US.UTF-8"};
    TempDir dir;
};

TEST_P(FaultMatrixTest, KeepsDataSafe) {
    const FaultCase& fault = GetParam();
    if (kUnderAddressSanitizer && fault.memoryLimit != RLIM_INFINITY)
        GTEST_SKIP() << "the address sanitizer needs unlimited address space";
    const std::string input = fault.arrange(dir);
    const std::string output = input.substr(0, input.rfind('.')) + "_out.txt";
    struct stat info {};
    const bool inputIsFile = lstat(input.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    const std::string inputBefore = inputIsFile ? ReadFile(input) : "";
    // Where the output can stand, an earlier one stands there before the pass.
    const bool earlier = fault.outcome == Outcome::kEarlierOutputKept && !Exists(output) &&
                         access(output.substr(0, output.rfind('/')).c_str(), F_OK) == 0;
    if (earlier) WriteFile(output, kEarlierOutput);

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
        EXPECT_EQ(ReadFile(output), kEarlierOutput);
    }
    for (const std::string& name : dir.Names())
        EXPECT_EQ(name.find(".nembrel-"), std::string::npos) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultMatrixTest,
    ::testing::Values(
        FaultCase{"InputMissing", [](const TempDir& d) { return d / "missing.txt"; },
                  "Cannot open file {in}: No such file or directory", Outcome::kEarlierOutputKept},
        FaultCase{"InputIsDirectory",
                  [](const TempDir& d) {
                      mkdir((d / "folder.txt").c_str(), 0755);
                      return d / "folder.txt";
                  },
                  "Cannot open file {in}: Is a directory", Outcome::kEarlierOutputKept},
        FaultCase{"InputIsFifo",
                  [](const TempDir& d) {
                      mkfifo((d / "pipe.txt").c_str(), 0644);
                      return d / "pipe.txt";
                  },
                  "Cannot open file {in}: It is not a regular file", Outcome::kEarlierOutputKept},
        FaultCase{"InputIsDevice",
                  [](const TempDir& d) {
                      EXPECT_EQ(symlink("/dev/zero", (d / "zero.txt").c_str()), 0);
                      return d / "zero.txt";
                  },
                  "Cannot open file {in}: It is not a regular file", Outcome::kEarlierOutputKept},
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
                  "Cannot create file {out}: Is a directory", Outcome::kEarlierOutputKept},
        FaultCase{"OutputNameTooLong",
                  [](const TempDir& d) {
                      const std::string input = d / (std::string(250, 'n') + ".txt");
                      WriteFile(input, ManyLines(1000));
                      return input;
                  },
                  "Cannot create file {out}: File name too long", Outcome::kNoOutput},
        FaultCase{"InputFolderMissing", [](const TempDir& d) { return d / "gone/list.txt"; },
                  "Cannot open file {in}: No such file or directory", Outcome::kEarlierOutputKept},
        FaultCase{"DiskFull",
                  [](const TempDir& d) {
                      WriteFile(d / "list.txt", ManyLines(200000));
                      return d / "list.txt";
                  },
                  "Cannot write file {out}: File too large", Outcome::kEarlierOutputKept, 1 << 20},
        FaultCase{"DiskFullWhileWritingRuns",
                  [](const TempDir& d) {
                      WriteFile(d / "list.txt", ManyLines(200000));
                      return d / "list.txt";
                  },
                  "Cannot write file {folder}.nembrel run: File too large",
                  Outcome::kEarlierOutputKept, 1 << 20, RLIM_INFINITY,
                  ExternalOptions(1 << 20, 256 << 10, 0)},
        FaultCase{"OutOfMemory",
                  [](const TempDir& d) {
                      WriteFile(d / "list.txt", ManyLines(2000000));
                      return d / "list.txt";
                  },
                  "Unable to insert a line", Outcome::kEarlierOutputKept, RLIM_INFINITY, 160u << 20,
                  BudgetOf(uint64_t{4} << 30)}),
    [](const auto& info) { return info.param.name; });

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
        if (earlierImmutable) WriteFile(dir / "list_out.txt", kEarlierOutput);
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

}  // namespace
}  // namespace dedup
