// An output name that leads, through links, to the input or to another file: what the pass
// writes, where, and what it refuses.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dedup/dedup_pass.h"
#include "test_files.h"

namespace dedup {
namespace {

using testing::PassFailure;
using testing::ReadFile;
using testing::ScopedLocale;
using testing::Substitute;
using testing::TempDir;
using testing::WriteFile;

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
        EXPECT_EQ(ReadFile(dir / c.written), "a\nb\n");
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
    EXPECT_EQ(ReadFile(dir / "victim.txt"), "a\nb\n");
}

}  // namespace
}  // namespace dedup
