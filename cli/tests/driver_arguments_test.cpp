#include "cli/driver_arguments.h"

#include <gtest/gtest.h>

#include <ostream>
#include <utility>

namespace cli {
namespace {

// What the arguments parse to, or the error; the members left out keep the defaults.
struct ArgumentsCase {
    ArgumentsCase(std::vector<std::string> arguments, std::vector<std::string> files,
                  std::string error, dedup::DedupMode mode = dedup::DedupMode::KeepOne,
                  uint64_t memoryBudget = 0, bool flag = false, std::string encoding = {},
                  dedup::LineRules rules = {}, dedup::LineEnd lineEnd = dedup::LineEnd::CrLf,
                  std::string outputPath = {})
        : arguments(std::move(arguments)),
          files(std::move(files)),
          error(std::move(error)),
          mode(mode),
          memoryBudget(memoryBudget),
          flag(flag),
          encoding(std::move(encoding)),
          rules(rules),
          lineEnd(lineEnd),
          outputPath(std::move(outputPath)) {}

    std::vector<std::string> arguments;
    std::vector<std::string> files;
    std::string error;
    dedup::DedupMode mode;
    uint64_t memoryBudget;
    bool flag;  // --flag, the program's own option
    std::string encoding;
    dedup::LineRules rules;
    dedup::LineEnd lineEnd;
    std::string outputPath;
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
    EXPECT_EQ(parsed.settings.options.rules, GetParam().rules);
    EXPECT_EQ(parsed.settings.options.lineEnd, GetParam().lineEnd);
    EXPECT_EQ(parsed.settings.options.outputPath, GetParam().outputPath);
}

// The line rules, one flag each, in a fixed order: keepOrder, ignoreCase, ignoreSpacing,
// count, header.
dedup::LineRules Rules(bool keepOrder, bool ignoreCase, bool ignoreSpacing, bool count,
                       bool header) {
    return {keepOrder, ignoreCase, ignoreSpacing, count, header};
}

using dedup::DedupMode;
// clang-format off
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
        ArgumentsCase{{"--encoding=UTF-16", "a.txt"}, {}, "invalid value 'UTF-16' for --encoding"},
        // The modes: one of the two at most.
        ArgumentsCase{{"--only-repeated", "a.txt"}, {"a.txt"}, "", DedupMode::OnlyRepeated},
        ArgumentsCase{{"--only-repeated", "a.txt", "--drop-with-original"},
                      {},
                      "options '--only-repeated' and '--drop-with-original' cannot be used "
                      "together"},
        ArgumentsCase{{"--drop-with-original", "--only-repeated", "--memory", "12Q"},
                      {},
                      "invalid value '12Q' for --memory"},
        // The rules, any combination, each flag on its own.
        ArgumentsCase{{"--keep-order", "a.txt"}, {"a.txt"}, "", DedupMode::KeepOne, 0, false, "",
                      Rules(true, false, false, false, false)},
        ArgumentsCase{{"--ignore-case", "--ignore-spacing", "a.txt"}, {"a.txt"}, "",
                      DedupMode::KeepOne, 0, false, "", Rules(false, true, true, false, false)},
        ArgumentsCase{{"--count", "--header", "--only-repeated", "--keep-order", "--ignore-case",
                       "--ignore-spacing", "a.txt"},
                      {"a.txt"}, "", DedupMode::OnlyRepeated, 0, false, "",
                      Rules(true, true, true, true, true)},
        ArgumentsCase{{"--count=yes"}, {}, "option '--count' takes no value"},
        // The line end: lf or crlf, nothing else.
        ArgumentsCase{{"--eol", "lf", "a.txt"}, {"a.txt"}, "", DedupMode::KeepOne, 0, false, "",
                      {}, dedup::LineEnd::Lf},
        ArgumentsCase{{"--eol=lf", "--eol=crlf", "a.txt"}, {"a.txt"}, ""},
        ArgumentsCase{{"--eol", "LF", "a.txt"}, {}, "invalid value 'LF' for --eol"},
        ArgumentsCase{{"--eol=cr", "a.txt"}, {}, "invalid value 'cr' for --eol"},
        ArgumentsCase{{"a.txt", "--eol"}, {}, "option '--eol' needs a value"},
        // The output: short or long, the value apart or joined.
        ArgumentsCase{{"-o", "out.txt", "a.txt", "b.txt"}, {"a.txt", "b.txt"}, "",
                      DedupMode::KeepOne, 0, false, "", {}, dedup::LineEnd::CrLf, "out.txt"},
        ArgumentsCase{{"-oout.txt", "-"}, {"-"}, "", DedupMode::KeepOne, 0, false, "", {},
                      dedup::LineEnd::CrLf, "out.txt"},
        ArgumentsCase{{"--output=-x.txt", "a.txt"}, {"a.txt"}, "", DedupMode::KeepOne, 0, false,
                      "", {}, dedup::LineEnd::CrLf, "-x.txt"},
        ArgumentsCase{{"--output", "-", "a.txt"}, {"a.txt"}, "", DedupMode::KeepOne, 0, false, "",
                      {}, dedup::LineEnd::CrLf, "-"},
        ArgumentsCase{{"a.txt", "-o"}, {}, "option '-o' needs a value"},
        ArgumentsCase{{"--output=", "a.txt"}, {}, "invalid value '' for --output"},
        ArgumentsCase{{"-x", "a.txt"}, {}, "unknown option '-x'"},
        // One output: named twice, by either name, it is refused.
        ArgumentsCase{{"-o", "a.txt", "-o", "b.txt", "c.txt"}, {}, "option '-o' given twice"},
        ArgumentsCase{{"-oa.txt", "c.txt", "--output=b.txt"}, {}, "option '--output' given twice"},
        ArgumentsCase{{"--output", "a.txt", "-o-"}, {}, "option '-o' given twice"},
        // Standard input once at most.
        ArgumentsCase{{"-", "a.txt", "-"}, {}, "standard input ('-') named more than once"}));
// clang-format on

}  // namespace
}  // namespace cli
