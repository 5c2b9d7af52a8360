/*
 * Feeds argument lists to ParseArguments and compares the outcome with tables of expected results.
 * The first suite checks the parsed members one by one; the second has Chosen flatten the result
 * into a line of text, so that a case needs only a string. Both add options of an imaginary
 * program, whose callbacks accept or refuse a value and can record it in a local of the test body.
 * The last test builds the help text and looks in it for fragments and for lines that are too
 * long.
 */
#include "cli/driver_arguments.h"

#include <gtest/gtest.h>

#include <ostream>
#include <utility>

namespace cli {
namespace {

// What the arguments parse to, or the error; the members left out keep the defaults.
struct ArgumentsCase {
    // The defaults stand for arguments that set nothing. They are positional, so a case about the
    // output path has to repeat the mode, the budget and the rest before it. In the initialisers
    // the name outside the parentheses is the member, the one inside the parameter.
    ArgumentsCase(std::vector<std::string> arguments, std::vector<std::string> files,
                  std::string error, dedup::DedupMode mode = dedup::DedupMode::KeepOne,
                  uint64_t memoryBudget = 0, bool flag = false, std::string encoding = {},
                  dedup::LineRules rules = {}, dedup::LineEnd lineEnd = dedup::LineEnd::AsInput,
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
    // Empty when the arguments must parse; otherwise the exact message, and the other expectations
    // are not looked at.
    std::string error;
    dedup::DedupMode mode;
    // In bytes, after the suffix is applied: 64M is 64 * 1048576 = 67108864. It stays 0 when no
    // budget is given.
    uint64_t memoryBudget;
    bool flag;  // --flag, the program's own option
    std::string encoding;
    dedup::LineRules rules;
    dedup::LineEnd lineEnd;
    std::string outputPath;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ArgumentsCase. The brackets keep an empty argument and the borders between arguments visible
// when a case fails.
void PrintTo(const ArgumentsCase& c, std::ostream* os) {
    for (const std::string& argument : c.arguments) *os << "[" << argument << "]";
}

class ParseArgumentsTest : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(ParseArgumentsTest, ReadsSharedAndOwnOptionsAndFiles) {
    bool flag = false;
    // The second member says whether the option takes a value, and the callback's result whether
    // the value is accepted: false from --level for "low" must surface as "invalid value 'low' for
    // --level". The assignment in the first callback both records the flag and returns true. It
    // writes through a reference, so flag is declared before the parse and read after it.
    const ParsedArguments parsed = ParseArguments(
        GetParam().arguments, {{"--flag", false, [&flag](std::string_view) { return flag = true; }},
                               {"--level", true, [](std::string_view v) { return v == "high"; }}});
    // The message is compared whole, which also fixes which error wins: with both modes given and
    // "--memory 12Q" after them, the bad value is reported and not the conflict.
    EXPECT_EQ(parsed.error, GetParam().error);
    // A case that expects an error leaves its other members at their defaults, which say nothing
    // about what the parser had already filled in.
    if (!GetParam().error.empty()) return;
    EXPECT_EQ(parsed.files, GetParam().files);
    EXPECT_EQ(parsed.settings.mode, GetParam().mode);
    EXPECT_EQ(parsed.settings.options.memoryBudget, GetParam().memoryBudget);
    // Set only if the parser ran the callback: a "--flag" that comes after "--" must leave it
    // false and turn up among the files.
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
    // Filled by position: all five are bool, so if their order in LineRules changed, this would
    // still compile and test the wrong rule. Rules(false, true, true, false, false) is
    // --ignore-case with --ignore-spacing.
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
        ArgumentsCase{{"--eol=lf", "--eol=crlf", "a.txt"}, {"a.txt"}, "", DedupMode::KeepOne, 0,
                      false, "", {}, dedup::LineEnd::CrLf},
        ArgumentsCase{{"--eol", "LF", "a.txt"}, {}, "invalid value 'LF' for --eol"},
        ArgumentsCase{{"--eol=cr", "a.txt"}, {}, "invalid value 'cr' for --eol"},
        ArgumentsCase{{"a.txt", "--eol"}, {}, "option '--eol' needs a value"},
        // The output: short or long, the value apart or joined.
        ArgumentsCase{{"-o", "out.txt", "a.txt", "b.txt"}, {"a.txt", "b.txt"}, "",
                      DedupMode::KeepOne, 0, false, "", {}, dedup::LineEnd::AsInput, "out.txt"},
        ArgumentsCase{{"-oout.txt", "-"}, {"-"}, "", DedupMode::KeepOne, 0, false, "", {},
                      dedup::LineEnd::AsInput, "out.txt"},
        ArgumentsCase{{"--output=-x.txt", "a.txt"}, {"a.txt"}, "", DedupMode::KeepOne, 0, false,
                      "", {}, dedup::LineEnd::AsInput, "-x.txt"},
        ArgumentsCase{{"--output", "-", "a.txt"}, {"a.txt"}, "", DedupMode::KeepOne, 0, false, "",
                      {}, dedup::LineEnd::AsInput, "-"},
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

// The short and long spellings, told apart: what the arguments chose, as one line (what
// differs from the defaults, the program's options in the order met, the files), or the
// error.
struct SpellingCase {
    std::vector<std::string> arguments;
    // In the form Chosen writes, such as "count output=- [a.txt]", or "error: " and the message.
    std::string chosen;
};

void PrintTo(const SpellingCase& c, std::ostream* os) {
    for (const std::string& argument : c.arguments) *os << "[" << argument << "]";
}

// Adds a word for each setting that differs from its default, in the order of the tests below and
// not of the arguments: "-c", "-d", "-i" read back as "only-repeated ignore-case count". A setting
// without a line here goes unnoticed by the cases, so a new option needs its own. Each word, those
// in programOptions included, starts with a space; the last step removes the first one.
std::string Chosen(const ParsedArguments& parsed, const std::string& programOptions) {
    // An error replaces everything else, even options already noted: "-ifl" followed by "bad" has
    // recorded flag and level by then, yet only the message about -l is compared.
    if (!parsed.error.empty()) return "error: " + parsed.error;
    const dedup::PassOptions& options = parsed.settings.options;
    std::string chosen;
    if (parsed.settings.mode == dedup::DedupMode::DropWithOriginal) chosen += " drop";
    if (parsed.settings.mode == dedup::DedupMode::OnlyRepeated) chosen += " only-repeated";
    if (options.rules.keepOrder) chosen += " keep-order";
    if (options.rules.ignoreCase) chosen += " ignore-case";
    if (options.rules.ignoreSpacing) chosen += " ignore-spacing";
    if (options.rules.count) chosen += " count";
    if (options.rules.header) chosen += " header";
    if (options.rules.keepLast) chosen += " keep-last";
    // 0 means that no key field was chosen; a typed 0 cannot be mistaken for it, since "-k0" is
    // expected to be refused.
    if (options.rules.keyField != 0) chosen += " key=" + std::to_string(options.rules.keyField);
    // A tab is the default and leaves no word. Where a case gives a comma first and a tab later,
    // the later one wins and only key=3 shows.
    if (options.rules.keyDelimiter != '\t')
        chosen += " delimiter=" + std::string(1, options.rules.keyDelimiter);
    if (options.lineEnd == dedup::LineEnd::Lf) chosen += " lf";
    if (options.lineEnd == dedup::LineEnd::CrLf) chosen += " crlf";
    if (options.memoryBudget != 0) chosen += " memory=" + std::to_string(options.memoryBudget);
    if (!options.encoding.empty()) chosen += " encoding=" + options.encoding;
    if (!options.outputPath.empty()) chosen += " output=" + options.outputPath;
    if (!options.temporaryFolder.empty()) chosen += " temporary=" + options.temporaryFolder;
    // A repeated option adds to the list rather than replacing the earlier name, and the names
    // keep the order given. The lists of --except come before those of --also-in, however they
    // were mixed.
    for (const std::string& list : options.exceptLists) chosen += " except=" + list;
    for (const std::string& list : options.alsoInLists) chosen += " also-in=" + list;
    // Placed before the files wherever the options were typed: "-u", "a.txt", "-f" gives "drop
    // flag [a.txt]".
    chosen += programOptions;
    for (const std::string& file : parsed.files) chosen += " [" + file + "]";
    // substr(1) on an empty string throws std::out_of_range, and arguments that choose nothing
    // leave chosen empty.
    return chosen.empty() ? "" : chosen.substr(1);
}

class SpellingTest : public ::testing::TestWithParam<SpellingCase> {};

TEST_P(SpellingTest, ReadsShortBundledAndAbbreviatedOptions) {
    std::string programOptions;
    // Makes a callback that appends its option's name, and the value if there is one, each time
    // the parser calls it, so a repeated option is recorded twice. The returned lambda copies the
    // name pointer, since note's parameter is gone by the time it runs, but refers to
    // programOptions, which outlives the parse.
    auto note = [&programOptions](const char* name) {
        return [&programOptions, name](std::string_view value) {
            programOptions.append(" ").append(name);
            if (!value.empty()) programOptions.append("=").append(value);
            // Recorded first, judged after; "bad" is the one value refused, which lets a case
            // reach the error for a program's own option.
            return value != "bad";
        };
    };
    // Because --flag is the beginning of --flag-all, the cases can tell three things apart: the
    // exact name wins over the longer one, "--flag-" fits only the longer one, and "--fla" fits
    // both and is ambiguous. --flag-all has no letter, so no bundle can reach it.
    const ParsedArguments parsed =
        ParseArguments(GetParam().arguments, {{"--flag", false, note("flag"), 'f'},
                                              {"--flag-all", false, note("flag-all")},
                                              {"--level", true, note("level"), 'l', "LEVEL"}});
    EXPECT_EQ(Chosen(parsed, programOptions), GetParam().chosen);
}

// In a bundle the first letter that takes a value ends it: in "-cS64M" S takes "64M", while "-icS"
// has nothing left and takes the next argument. That argument is taken even if it looks like an
// option, so "-fl" "-x" gives level=-x. An unknown letter after a known one is named together with
// its bundle, as -w in "-iwords.txt". Errors about a long name cut short give it in full: "--mem"
// with "12Q" is reported for --memory.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpellingTest,
    ::testing::Values(
        // Every short option of the pass, and a program's own.
        SpellingCase{{"-c", "-d", "-i", "a.txt"}, "only-repeated ignore-case count [a.txt]"},
        SpellingCase{{"-u", "a.txt", "-f"}, "drop flag [a.txt]"},
        SpellingCase{{"-S", "64M", "-o", "out.txt", "-l", "high"},
                     "memory=67108864 output=out.txt level=high"},
        // Bundled; a value joined to the last letter, or the next argument.
        SpellingCase{{"-ci", "a.txt"}, "ignore-case count [a.txt]"},
        SpellingCase{{"-uicf", "-"}, "drop ignore-case count flag [-]"},
        SpellingCase{{"-cS64M", "a.txt"}, "count memory=67108864 [a.txt]"},
        SpellingCase{{"-icS", "1G", "a.txt"}, "ignore-case count memory=1073741824 [a.txt]"},
        SpellingCase{{"-co", "-", "a.txt"}, "count output=- [a.txt]"},
        SpellingCase{{"-oout.txt", "-S1K", "-lhigh"}, "memory=1024 output=out.txt level=high"},
        SpellingCase{{"-fl", "-x", "a.txt"}, "flag level=-x [a.txt]"},
        SpellingCase{{"-T", "/tmp", "-cT/var/tmp", "-"}, "count temporary=/var/tmp [-]"},
        SpellingCase{{"--temp=/tmp", "-"}, "temporary=/tmp [-]"},
        SpellingCase{{"-T", ""}, "error: invalid value '' for -T"},
        // Lists held against the input, each option given again as often as needed.
        SpellingCase{{"--except", "a.txt", "in.txt", "--exc=b.txt", "--also-in", "c.txt"},
                     "except=a.txt except=b.txt also-in=c.txt [in.txt]"},
        SpellingCase{{"--except=", "in.txt"}, "error: invalid value '' for --except"},
        SpellingCase{{"-cT"}, "error: option '-T' needs a value"},
        SpellingCase{{"-ud", "a.txt"},
                     "error: options '--only-repeated' and '--drop-with-original' cannot be "
                     "used together"},
        SpellingCase{{"-cx", "a.txt"}, "error: unknown option '-x' in '-cx'"},
        SpellingCase{{"-iwords.txt"}, "error: unknown option '-w' in '-iwords.txt'"},
        SpellingCase{{"-c\xd1\x91"}, "error: unknown option '-c\xd1\x91'"},
        SpellingCase{{"-Q"}, "error: unknown option '-Q'"},
        SpellingCase{{"a.txt", "-cS"}, "error: option '-S' needs a value"},
        SpellingCase{{"-S12Q", "a.txt"}, "error: invalid value '12Q' for -S"},
        SpellingCase{{"-ifl", "bad"}, "error: invalid value 'bad' for -l"},
        SpellingCase{{"-o", "a", "-co", "b"}, "error: option '-o' given twice"},
        // Long names cut short while they name one option alone; the exact name wins
        // over a longer one it begins.
        SpellingCase{{"--keep-o", "a.txt"}, "keep-order [a.txt]"},
        SpellingCase{{"--keep-o", "--only", "--ignore-s", "a.txt"},
                     "only-repeated keep-order ignore-spacing [a.txt]"},
        SpellingCase{{"--keep", "a.txt"},
                     "error: ambiguous option '--keep': '--keep-order' or '--keep-last'"},
        // A key field and its delimiter; \t stands for a tab.
        SpellingCase{{"-k2", "-t,", "--keep-l", "a.txt"}, "keep-last key=2 delimiter=, [a.txt]"},
        SpellingCase{{"-t,", "--key=3", "-t", "\\t", "a.txt"}, "key=3 [a.txt]"},
        SpellingCase{{"-k0", "a.txt"}, "error: invalid value '0' for -k"},
        SpellingCase{{"-k", "2x", "a.txt"}, "error: invalid value '2x' for -k"},
        SpellingCase{{"-t", ",,", "a.txt"}, "error: invalid value ',,' for -t"},
        SpellingCase{{"--mem=1K", "--out", "o.txt", "--enc", "UTF-16LE", "--co", "--h"},
                     "count header memory=1024 encoding=UTF-16LE output=o.txt"},
        SpellingCase{{"--drop", "--eo=lf", "--lev", "high"}, "drop lf level=high"},
        SpellingCase{{"--eol", "crlf", "-"}, "crlf [-]"},
        SpellingCase{{"--flag", "--flag-", "--flag-all"}, "flag flag-all flag-all"},
        SpellingCase{{"--ignore", "a.txt"},
                     "error: ambiguous option '--ignore': '--ignore-case' or "
                     "'--ignore-spacing'"},
        SpellingCase{{"--e=lf", "a.txt"},
                     "error: ambiguous option '--e': '--eol', '--except' or '--encoding'"},
        SpellingCase{{"--fla"}, "error: ambiguous option '--fla': '--flag' or '--flag-all'"},
        SpellingCase{{"--i"},
                     "error: ambiguous option '--i': '--ignore-case' or '--ignore-spacing'"},
        SpellingCase{{"--=x"}, "error: unknown option '--'"},
        SpellingCase{{"--coun=2"}, "error: option '--count' takes no value"},
        SpellingCase{{"a.txt", "--mem"}, "error: option '--memory' needs a value"},
        SpellingCase{{"--mem", "12Q"}, "error: invalid value '12Q' for --memory"},
        SpellingCase{{"--out=a", "-ob"}, "error: option '-o' given twice"},
        SpellingCase{{"-oa", "--outp=b"}, "error: option '--output' given twice"},
        SpellingCase{{"--keep-order-x"}, "error: unknown option '--keep-order-x'"}));

// --help's options, from the same table: every option with its short name where it has
// one, its help beside it, and no line wider than a terminal's 80 columns.
TEST(OptionsHelpTest, ShowsEveryOptionWithItsShortName) {
    // Help text starts after 28 columns: "  -u, --drop-with-original" takes 26 and two spaces
    // follow. --trace fits beside its help, which has a line break to be indented; "
    // --a-long-option-name VALUE" takes 32, so its help must move to the next line. A short name
    // of 0 means none, and its place is left blank.
    const std::string help =
        OptionsHelp({{"--trace", false, [](std::string_view) { return true; }, 't', "",
                      "say where the time goes\nin tenths"},
                     {"--a-long-option-name", true, [](std::string_view) { return true; }, 0,
                      "VALUE", "its help on a line of its own"}});
    // The fragments after the heading begin with a line break, so they match only at the start of
    // a line and fix the indentation too. Many stop after the first word of the help, which leaves
    // the rest free to be reworded.
    for (const char* line :
         {"Which lines are written:\n",
          "\n  -u, --drop-with-original  only the lines that occur once, so a repeated line\n"
          "                              goes out together with its original\n",
          "\n  -d, --only-repeated       one copy", "\n  -i, --ignore-case         lines",
          "\n      --ignore-spacing      white", "\n      --keep-order          write",
          "\n  -c, --count               write", "\n      --header              the",
          "\n      --eol lf|crlf         end", "\n  -o, --output FILE         write",
          "\n  -S, --memory SIZE         hold",
          "\n  -T, --temporary-directory DIR\n                            put the runs",
          "\n      --encoding NAME       read",
          "\n  -t, --trace               say where the time goes\n"
          "                              in tenths\n",
          "\n      --a-long-option-name VALUE\n"
          "                            its help on a line of its own\n"}) {
        EXPECT_NE(help.find(line), std::string::npos) << line << "\nnot in:\n" << help;
    }
    // Steps from one line break to the next; end - start leaves the break itself out, so a line of
    // exactly 80 passes. The length is in bytes, which equals columns only while the help is plain
    // ASCII.
    for (size_t start = 0, end; (end = help.find('\n', start)) != std::string::npos;
         start = end + 1)
        EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
}

}  // namespace
}  // namespace cli
