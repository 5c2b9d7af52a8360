#pragma once
// The arguments of the command-line programs: the options every program shares (those of
// the pass), each program's own options, and the file names. GNU's habits: options and
// files in any order, "--name VALUE" or "--name=VALUE", "-o VALUE" or "-oVALUE", "--" ends
// the options, a lone "-" is a file name (standard input).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dedup/dedup_pass.h"

namespace cli {

// What the shared options choose for every pass:
// - which lines: --drop-with-original (those of one line), --only-repeated (one copy of
//   each line that occurs more than once); the two together are refused;
// - the line rules: --keep-order, --ignore-case, --ignore-spacing, --count, --header;
// - -o FILE or --output FILE (where the output goes; given once), --eol lf|crlf (what ends
//   each line written);
// - --memory SIZE (the budget, as sort -S takes it) and --encoding NAME (the encoding of a
//   file without a byte-order mark: UTF-16LE, KOI8-R, ...; one the platform does not know
//   is an invalid value).
struct PassSettings {
    dedup::DedupMode mode = dedup::DedupMode::KeepOne;
    dedup::PassOptions options;
};

// An option of one program alone. apply gets the value ("" for a flag) and returns false
// when it refuses the value.
struct ProgramOption {
    std::string name;  // with its dashes: "--trace"
    bool takesValue = false;
    std::function<bool(std::string_view value)> apply;
};

// The file name that stands for standard input.
inline constexpr std::string_view kStandardInput = "-";

struct ParsedArguments {
    PassSettings settings;
    std::vector<std::string> files;
    // Empty when the arguments are good; otherwise what is wrong with them, a line
    // without its program name: "unknown option '--size'". Standard input named twice is
    // wrong too.
    std::string error;
};

// Reads the arguments after the program's name. The first wrong argument ends the
// reading with its error; whether files are missing is for the program to say.
ParsedArguments ParseArguments(const std::vector<std::string>& arguments,
                               const std::vector<ProgramOption>& programOptions = {});

}  // namespace cli
