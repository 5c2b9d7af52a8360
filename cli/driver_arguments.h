#pragma once
// The arguments of the command-line programs: the options every program shares (those of
// the pass), each program's own options, and the file names. One table of options says
// both how they are read and what --help says of them. GNU's habits: options and files in
// any order; short options bundle ("-ci") and take a value joined or apart ("-S64M",
// "-S 64M"); a long option may be cut short while it names one option alone ("--keep-o")
// and takes "--name VALUE" or "--name=VALUE"; "--" ends the options; a lone "-" is a file
// name (standard input).

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dedup/dedup_pass.h"

namespace cli {

// What the shared options choose for every pass:
// - which lines: -u/--drop-with-original (those of one line), -d/--only-repeated (one
//   copy of each line that occurs more than once), -D/--all-repeated (every occurrence of
//   those); two of them together, or -D with -c, are refused;
// - the line rules: --keep-order, -i/--ignore-case, --ignore-spacing, --keep-last,
//   -k/--key N with -t/--delimiter C, -c/--count, --header;
// - --except FILE and --also-in FILE (lists held against the input; each may be given
//   again);
// - -o/--output FILE (where the output goes; given once), --eol lf|crlf (what ends each
//   line written; without it, the input's own line end);
// - -S/--memory SIZE (the budget, as sort -S takes it), -T/--temporary-directory DIR (the
//   folder of the runs on disk and of standard input's copy) and --encoding NAME (the
//   encoding of a file without a byte-order mark: UTF-16LE, KOI8-R, ...; one the platform
//   does not know is an invalid value).
struct PassSettings {
    dedup::DedupMode mode = dedup::DedupMode::KeepOne;
    dedup::PassOptions options;
};

// An option of one program alone, or one of the shared ones. apply gets the value ("" for
// a flag) and returns false when it refuses the value.
struct ProgramOption {
    ProgramOption(std::string name, bool takesValue,
                  std::function<bool(std::string_view value)> apply, char letter = 0,
                  std::string valueName = {}, std::string help = {}, std::string heading = {})
        : name(std::move(name)),
          takesValue(takesValue),
          apply(std::move(apply)),
          letter(letter),
          valueName(std::move(valueName)),
          help(std::move(help)),
          heading(std::move(heading)) {}

    std::string name;  // the long name with its dashes: "--trace"
    bool takesValue = false;
    std::function<bool(std::string_view value)> apply;
    char letter = 0;        // the short name's letter ('q' for -q); 0 for none
    std::string valueName;  // what --help calls the value: "FILE"
    std::string help;       // what --help says of it; lines apart by '\n'
    std::string heading;    // a heading --help shows before it, "" for none
};

// The file name that stands for standard input.
inline constexpr std::string_view kStandardInput = "-";

struct ParsedArguments {
    PassSettings settings;
    std::vector<std::string> files;
    // Empty when the arguments are good; otherwise what is wrong with them, a line
    // without its program name: "unknown option '--size'", "ambiguous option '--ignore':
    // '--ignore-case' or '--ignore-spacing'". Standard input named twice is wrong too.
    std::string error;
};

// Reads the arguments after the program's name. The first wrong argument ends the
// reading with its error; whether files are missing is for the program to say. An error
// names a long option by its whole name, a short one as it was typed.
ParsedArguments ParseArguments(const std::vector<std::string>& arguments,
                               const std::vector<ProgramOption>& programOptions = {});

// The options' part of --help: the shared options, then the program's own, each as
//   "  -o, --output FILE         write the output to FILE..."
// with its help's later lines under its first, and each heading on a line of its own.
std::string OptionsHelp(const std::vector<ProgramOption>& programOptions = {});

}  // namespace cli
