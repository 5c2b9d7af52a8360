// nembrel-cli [OPTION]... FILE...
// The pass of the window for scripts and machines without a display: each FILE's lines
// sorted, repeats removed, written beside it (or where -o says; "-" reads standard input
// and, without -o, writes standard output). Everything it says goes to standard error;
// standard output stays empty but for a result from standard input, --help and --version.

#include <exception>
#include <string>

#include "cli/console_view.h"
#include "cli/driver_arguments.h"
#include "cli/error_console.h"
#include "cli/pass_driver.h"
#include "cli/printable_text.h"
#include "cli/program_entry.h"
#include "cli/stop_request.h"
#include "dedup/collation/collation_locale.h"
#include "dedup/files/standard_streams.h"
#include "dedup/messages.h"
#include "nembrel_version.h"

namespace {

constexpr const char* kPrefix = "nembrel-cli: ";

constexpr const char* kHelp =
    "Usage: nembrel-cli [OPTION]... FILE...\n"
    "Sort the lines of each FILE case-insensitively in the locale's order and write them,\n"
    "every repeat removed, beside it: list.txt gives list_out.txt (lines end in CR LF).\n"
    "The input is never changed; an earlier output is replaced only by a complete one.\n"
    "A FILE of - is standard input; its result goes to standard output unless -o is given.\n"
    "\n"
    "Which lines are written:\n"
    "  --drop-with-original  only the lines that occur once, so a repeated line goes\n"
    "                          out together with its original\n"
    "  --only-repeated       one copy of each line that occurs more than once\n"
    "                          (not with --drop-with-original)\n"
    "How lines are told apart, ordered and written:\n"
    "  --ignore-case         lines the collation cannot tell apart but by letter case\n"
    "                          (or width, ligatures, ignorable characters) are one line\n"
    "  --ignore-spacing      white space at both ends is dropped and each inner run\n"
    "                          counts as one space when lines are compared\n"
    "  --keep-order          write the lines in the order they first occur\n"
    "  --count               write each line as its count, a tab, and the line\n"
    "  --header              the first line takes no part and is written first\n"
    "  --eol lf|crlf         end each line written in LF or in CR LF (the default)\n"
    "Where the output goes:\n"
    "  -o, --output FILE     write the output to FILE, which may be the input itself\n"
    "                          (replaced once the output is complete); with several\n"
    "                          inputs, one output of all their lines\n"
    "Running:\n"
    "  --memory SIZE         hold at most SIZE of memory (bytes, or with K, M, G, T);\n"
    "                          a larger list is sorted in runs on disk beside its output\n"
    "  --encoding NAME       read a FILE without a byte-order mark as NAME: UTF-16LE,\n"
    "                          UTF-16BE, UTF-32LE, UTF-32BE (the output is written in it),\n"
    "                          or a character set to collate its lines in, as KOI8-R or\n"
    "                          CP866 (the lines are written as they are); without it,\n"
    "                          UTF-16 and UTF-32 without a mark are told from the\n"
    "                          file's first KiB\n"
    "  --quiet               show neither the progress bar nor the lines of figures\n"
    "  --help                show this help and exit\n"
    "  --version             show the version and exit\n"
    "  --                    end the options: every argument after it is a FILE\n"
    "\n"
    "While a pass runs on a terminal, a bar on standard error shows how far it has come.\n"
    "After each output written, one line on standard error gives its lines read, distinct\n"
    "and written and the seconds it took; failures are told there too. Standard output\n"
    "holds nothing but the result of a pass over standard input.\n"
    "Lines are ordered by the collation of LC_ALL, else LC_COLLATE, else LANG; a locale\n"
    "the collation does not know is said once, and sorts by the root collation.\n"
    "A NUL (in UTF-16 and UTF-32, a zero unit) ends the text: where, and what was left\n"
    "unread, is said even with --quiet, and -o never replaces an input so cut short.\n"
    "\n"
    "Exit status: 0 when every output was written; 1 when a FILE failed (the others are\n"
    "still done); 2 for wrong arguments; 130 or 143 when stopped by SIGINT (Ctrl+C) or\n"
    "SIGTERM, which leaves nothing of the file being done and its earlier output as it was.\n";

int UsageError(const std::string& error) {
    cli::WriteError(kPrefix + cli::Printable(error) +
                    "\nTry 'nembrel-cli --help' for more information.\n");
    return cli::kExitUsage;
}

// Asked for, so on standard output as other tools do (and ASCII, for any console); a
// failure to write it is said, with its reason.
int Show(const std::string& text) {
    try {
        dedup::WriteStandardOutput(text.data(), text.size());
        return cli::kExitSuccess;
    } catch (const std::exception& e) {
        cli::WriteError(kPrefix + cli::Printable(e.what()) + "\n");
        return cli::kExitFailure;
    }
}

}  // namespace

int ProgramMain(const std::vector<std::string>& arguments) {
    bool quiet = false, help = false, version = false;
    auto flag = [](bool& set) { return [&set](std::string_view) { return set = true; }; };
    const cli::ParsedArguments parsed =
        cli::ParseArguments(arguments, {{"--quiet", false, flag(quiet)},
                                        {"--help", false, flag(help)},
                                        {"--version", false, flag(version)}});
    if (!parsed.error.empty()) return UsageError(parsed.error);
    if (help || version) return Show(help ? kHelp : "nembrel-cli " NEMBREL_VERSION "\n");
    if (parsed.files.empty()) return UsageError("no file given");

    cli::WatchStopRequests();
    // Said whatever --quiet says: a list sorted by another order than the user's.
    if (const std::string locale = dedup::UserCollationLocaleName();
        !dedup::CollationKnowsLocale(locale)) {
        cli::WriteError(kPrefix + cli::Printable(dedup::messages::UnknownCollationLocale(locale)) +
                        "\n");
    }
    cli::ConsoleView view(kPrefix, !quiet && cli::ErrorIsTerminal(), !quiet);
    return cli::RunPasses(parsed.files, parsed.settings, view, kPrefix);
}
