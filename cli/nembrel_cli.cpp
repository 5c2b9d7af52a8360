// nembrel-cli [OPTION]... [FILE]...
// The pass of the window for scripts and machines without a display: each FILE's lines
// sorted, repeats removed, written beside it (or where -o says; "-" reads standard input
// and, without -o, writes standard output; no FILE at all is "-", unless standard input is
// a terminal). Everything it says goes to standard error;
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
#include "cli/terminal_input.h"
#include "dedup/collation/collation_locale.h"
#include "dedup/files/standard_streams.h"
#include "dedup/messages.h"
#include "nembrel_version.h"

namespace {

constexpr const char* kPrefix = "nembrel-cli: ";

// What --help says before the options and after them.
constexpr const char* kHelpStart =
    "Usage: nembrel-cli [OPTION]... [FILE]...\n"
    "Sort the lines of each FILE case-insensitively in the locale's order and write\n"
    "them, every repeat removed, beside it: list.txt gives list_out.txt, its lines\n"
    "ending as the input's first line does. The input is never changed; an earlier\n"
    "output is replaced only by a complete one. A FILE of - is standard input; its\n"
    "result goes to standard output unless -o is given. With no FILE, standard input\n"
    "is read, unless it is a terminal.\n"
    "\n";
constexpr const char* kHelpEnd =
    "      --                    end the options: every argument after it is a FILE\n"
    "Short options bundle (-ci); a long one may be cut short while it names one\n"
    "option alone (--keep-o).\n"
    "\n"
    "While a pass runs on a terminal, a bar on standard error shows how far it has\n"
    "come. After each output written, one line on standard error gives its lines\n"
    "read, distinct and written and the seconds it took; failures are told there\n"
    "too. Standard output holds nothing but the result of a pass over standard\n"
    "input.\n"
    "Lines are ordered by the collation of LC_ALL, else LC_COLLATE, else LANG; a\n"
    "locale the collation does not know is said once, and sorts by the root\n"
    "collation.\n"
    "A NUL (in UTF-16 and UTF-32, a zero unit) ends the text: where, and what was\n"
    "left unread, is said even with --quiet, and -o never replaces an input so cut\n"
    "short.\n"
    "\n"
    "Exit status: 0 when every output was written; 1 when a FILE failed (the others\n"
    "are still done); 2 for wrong arguments; 130 or 143 when stopped by SIGINT\n"
    "(Ctrl+C) or SIGTERM, which leaves nothing of the file being done and its\n"
    "earlier output as it was.\n";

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
    const std::vector<cli::ProgramOption> options = {
        {"--quiet", false, flag(quiet), 'q', "",
         "show neither the progress bar nor the lines of\nfigures"},
        {"--help", false, flag(help), 'h', "", "show this help and exit"},
        {"--version", false, flag(version), 'V', "", "show the version and exit"},
    };
    cli::ParsedArguments parsed = cli::ParseArguments(arguments, options);
    if (!parsed.error.empty()) return UsageError(parsed.error);
    if (help) return Show(kHelpStart + cli::OptionsHelp(options) + kHelpEnd);
    if (version) return Show("nembrel-cli " NEMBREL_VERSION "\n");
    if (parsed.files.empty()) {
        // As sort and uniq: a pipe or a file on standard input is the list. A terminal
        // would leave the user before a program silently waiting for one.
        if (cli::InputIsTerminal()) return UsageError("no file given");
        parsed.files.emplace_back(cli::kStandardInput);
    }

    cli::WatchStopRequests();
    // Said whatever --quiet says: a list sorted by another order than the user's.
    if (const std::string locale = dedup::UserCollationLocaleName();
        !dedup::CollationKnowsLocale(locale)) {
        cli::WriteError(kPrefix + cli::Printable(dedup::messages::UnknownCollationLocale(locale)) +
                        "\n");
    }
    // No bar on the screen the output itself is printed on: it would run into its lines.
    const bool outputOnScreen =
        cli::OutputIsTerminal() && cli::WritesStandardOutput(parsed.files, parsed.settings);
    cli::ConsoleView view(kPrefix, !quiet && cli::ErrorIsTerminal() && !outputOnScreen, !quiet);
    return cli::RunPasses(parsed.files, parsed.settings, view, kPrefix);
}
