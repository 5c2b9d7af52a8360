#include "cli/driver_arguments.h"

#include <gtest/gtest.h>

#include <ostream>

namespace cli {
namespace {

struct ArgumentsCase {
    std::vector<std::string> arguments;
    std::vector<std::string> files;
    std::string error;
    dedup::DedupMode mode = dedup::DedupMode::KeepOne;
    uint64_t memoryBudget = 0;
    bool flag = false;  // --flag, the program's own option
    std::string encoding;
};

void PrintTo(const ArgumentsCase& c, std::ostream* os) {
    for (const std::string& argument : c.arguments) *os << "[" << argument << "]";
}

class ParseArgumentsTest : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(ParseArgumentsTest, ReadsSharedAndOwnOptionsAndFiles) {
    bool flag = false;
    const ParsedArguments parsed = ParseArguments(
        GetParam().arguments, {{"--flag", false, [&flag](std::string_view) { return flag = true; }},
                               {"--level", true, [](std::string_view v) { return v == "high"; }}});
    EXPECT_EQ(parsed.error, GetParam().error);
    if (!GetParam().error.empty()) return;
    EXPECT_EQ(parsed.files, GetParam().files);
    EXPECT_EQ(parsed.settings.mode, GetParam().mode);
    EXPECT_EQ(parsed.settings.options.memoryBudget, GetParam().memoryBudget);
    EXPECT_EQ(flag, GetParam().flag);
    EXPECT_EQ(parsed.settings.options.encoding, GetParam().encoding);
}

using dedup::DedupMode;
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseArgumentsTest,
    ::testing::Values(
        ArgumentsCase{{}, {}, ""}, ArgumentsCase{{"a.txt", "b.txt"}, {"a.txt", "b.txt"}, ""},
        // Options and files in any order.
        ArgumentsCase{{"a.txt", "--drop-with-original", "b.txt", "--flag"},
                      {"a.txt", "b.txt"},
                      "",
                      DedupMode::DropWithOriginal,
                      0,
                      true},
        ArgumentsCase{{"--memory", "64M", "a.txt"}, {"a.txt"}, "", DedupMode::KeepOne, 64u << 20},
        ArgumentsCase{{"--memory=1G", "a.txt"}, {"a.txt"}, "", DedupMode::KeepOne, 1u << 30},
        // After "--" every argument is a file, options and "--" too; "-" is a file.
        ArgumentsCase{{"--", "-list.txt", "--flag", "--"}, {"-list.txt", "--flag", "--"}, ""},
        ArgumentsCase{{"-", "./-x"}, {"-", "./-x"}, ""},
        ArgumentsCase{{"список.txt"}, {"список.txt"}, ""},
        ArgumentsCase{{"--level", "high", "a.txt"}, {"a.txt"}, ""},
        ArgumentsCase{{"-list.txt"}, {}, "unknown option '-list.txt'"},
        ArgumentsCase{{"a.txt", "--size", "1"}, {}, "unknown option '--size'"},
        ArgumentsCase{{"--flagged"}, {}, "unknown option '--flagged'"},
        ArgumentsCase{{"a.txt", "--memory"}, {}, "option '--memory' needs a value"},
        ArgumentsCase{{"--memory", "12Q", "a.txt"}, {}, "invalid value '12Q' for --memory"},
        ArgumentsCase{{"--memory=0", "a.txt"}, {}, "invalid value '0' for --memory"},
        ArgumentsCase{{"--level=low"}, {}, "invalid value 'low' for --level"},
        ArgumentsCase{{"--flag=yes"}, {}, "option '--flag' takes no value"},
        // An encoding for files without a mark: wide ones everywhere, character sets as
        // the platform's converters know them.
        ArgumentsCase{{"--encoding", "utf-16le", "a.txt"}, {"a.txt"}, "", DedupMode::KeepOne, 0,
                      false, "utf-16le"},
        ArgumentsCase{{"--encoding=UTF-32BE", "a.txt"}, {"a.txt"}, "", DedupMode::KeepOne, 0,
                      false, "UTF-32BE"},
        ArgumentsCase{{"--encoding", "no-such", "a.txt"}, {}, "invalid value 'no-such' for --encoding"},
        ArgumentsCase{{"--encoding=UTF-16", "a.txt"}, {}, "invalid value 'UTF-16' for --encoding"}));

}  // namespace
}  // namespace cli
