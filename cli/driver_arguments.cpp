#include "cli/driver_arguments.h"

#include <algorithm>
#include <charconv>

#include "dedup/memory/memory_budget.h"

namespace cli {

namespace {

// Which lines the mode options ask for; two of them together are refused.
struct ModeOptions {
    bool dropWithOriginal = false;
    bool onlyRepeated = false;
    bool allRepeated = false;
};

// Where --help shows an option's help: after its names, and under its first line.
constexpr size_t kHelpColumn = 28;
constexpr size_t kHelpMoreColumn = kHelpColumn + 2;

constexpr const char* kOutputOption = "--output";

// A flag that sets one of the line rules.
ProgramOption RuleOption(const char* name, char letter, bool& rule, const char* help) {
    return {name, false, [&rule](std::string_view) { return rule = true; }, letter, "", help};
}

// The options of the pass, shared by every program: one row each, in the order --help
// shows them. The letters are those sort and uniq give the same meanings.
std::vector<ProgramOption> SharedOptions(PassSettings& settings, ModeOptions& modes) {
    dedup::LineRules& rules = settings.options.rules;
    return {
        {"--drop-with-original", false,
         [&modes](std::string_view) { return modes.dropWithOriginal = true; }, 'u', "",
         "only the lines that occur once, so a repeated line\n"
         "goes out together with its original",
         "Which lines are written:"},
        {"--only-repeated", false, [&modes](std::string_view) { return modes.onlyRepeated = true; },
         'd', "",
         "one copy of each line that occurs more than once\n"
         "(not with --drop-with-original)"},
        {"--all-repeated", false, [&modes](std::string_view) { return modes.allRepeated = true; },
         'D', "",
         "every occurrence of each line that occurs more\n"
         "than once, group by group (with --keep-order,\n"
         "each where it stands); not with -u, -d or -c"},
        {"--ignore-case", false, [&rules](std::string_view) { return rules.ignoreCase = true; },
         'i', "",
         "lines the collation cannot tell apart but by\n"
         "letter case (or width, ligatures, ignorable\n"
         "characters) are one line",
         "How lines are told apart, ordered and written:"},
        RuleOption("--ignore-spacing", 0, rules.ignoreSpacing,
                   "white space at both ends is dropped and each\n"
                   "inner run counts as one space when lines are\n"
                   "compared"),
        RuleOption("--keep-order", 0, rules.keepOrder,
                   "write the lines in the order they first occur"),
        RuleOption("--keep-last", 0, rules.keepLast,
                   "of each group write its last occurrence (with\n"
                   "--keep-order, where the last occurrences stand)"),
        {"--key", true,
         [&rules](std::string_view field) {
             uint32_t n = 0;
             const auto [end, error] =
                 std::from_chars(field.data(), field.data() + field.size(), n);
             rules.keyField = n;
             return error == std::errc() && end == field.data() + field.size() && n > 0;
         },
         'k', "N",
         "compare lines by their N-th field (from 1) alone;\n"
         "the whole line of the group's first occurrence\n"
         "is written. A line without the field, or with it\n"
         "empty, has no key: it is written, a group of its\n"
         "own, before the others (or where it stands)"},
        {"--delimiter", true,
         [&rules](std::string_view delimiter) {
             if (delimiter == "\\t") delimiter = "\t";
             if (delimiter.size() != 1 || delimiter[0] == '\n' || delimiter[0] == '\r')
                 return false;
             rules.keyDelimiter = delimiter[0];
             return true;
         },
         't', "C",
         "fields end at the character C (default: tab);\n"
         "with , or ; a field may be quoted as CSV files\n"
         "quote it, and its key is read without the quotes"},
        RuleOption("--count", 'c', rules.count,
                   "write each line as its count, a tab, and the line"),
        RuleOption("--header", 0, rules.header,
                   "the first line takes no part and is written first"),
        {"--eol", true,
         [&settings](std::string_view name) {
             if (name == "lf") {
                 settings.options.lineEnd = dedup::LineEnd::Lf;
             } else if (name == "crlf") {
                 settings.options.lineEnd = dedup::LineEnd::CrLf;
             } else {
                 return false;
             }
             return true;
         },
         0, "lf|crlf",
         "end each line written in LF or in CR LF; without\n"
         "it, as the text's first line ends (CR LF, LF or\n"
         "CR), and a text without a line end gets the\n"
         "system's (CR LF on Windows, LF elsewhere)"},
        {"--except", true,
         [&settings](std::string_view path) {
             settings.options.exceptLists.emplace_back(path);
             return !path.empty();
         },
         0, "FILE",
         "leave out every line whose comparison text (by the\n"
         "rules above) occurs in FILE; may be given again.\n"
         "FILE's own lines are never written nor counted",
         "Lists held against the input:"},
        {"--also-in", true,
         [&settings](std::string_view path) {
             settings.options.alsoInLists.emplace_back(path);
             return !path.empty();
         },
         0, "FILE",
         "write only the lines that also occur in FILE; may\n"
         "be given again: then in every FILE"},
        {kOutputOption, true,
         [&settings](std::string_view path) {
             settings.options.outputPath = std::string(path);
             return !path.empty();
         },
         'o', "FILE",
         "write the output to FILE, which may be the input\n"
         "itself (replaced once the output is complete);\n"
         "with several inputs, one output of all their lines",
         "Where the output goes:"},
        {"--memory", true,
         [&settings](std::string_view size) {
             return dedup::ParseMemorySize(size, settings.options.memoryBudget);
         },
         'S', "SIZE",
         "hold at most SIZE of memory (bytes, or with K,\n"
         "M, G, T); a larger list is sorted in runs on disk\n"
         "beside its output, or in DIR of -T",
         "Running:"},
        {"--temporary-directory", true,
         [&settings](std::string_view folder) {
             settings.options.temporaryFolder = std::string(folder);
             return !folder.empty();
         },
         'T', "DIR",
         "put the runs of a list larger than the memory,\n"
         "and the copy of standard input, in DIR"},
        {"--encoding", true,
         [&settings](std::string_view name) {
             if (!dedup::IsKnownEncoding(name)) return false;
             settings.options.encoding = std::string(name);
             return true;
         },
         0, "NAME",
         "read a FILE without a byte-order mark as NAME:\n"
         "UTF-16LE, UTF-16BE, UTF-32LE, UTF-32BE (the\n"
         "output is written in it), or a character set to\n"
         "collate its lines in, as KOI8-R or CP866 (the\n"
         "lines are written as they are); without it,\n"
         "UTF-16 and UTF-32 without a mark are told from\n"
         "the file's first KiB"},
    };
}

std::string Quoted(std::string_view text) {
    std::string quoted = "'";
    quoted.append(text);
    return quoted += "'";
}

// The option a long name stands for: the one of that name, else the one alone whose name
// it begins. Sets error and returns nullptr when there is none, or more than one.
const ProgramOption* FindLong(const std::vector<ProgramOption>& options, std::string_view typed,
                              std::string& error) {
    std::vector<const ProgramOption*> candidates;
    for (const ProgramOption& option : options) {
        if (option.name == typed) return &option;
        if (typed.size() > 2 && option.name.starts_with(typed)) candidates.push_back(&option);
    }
    if (candidates.size() == 1) return candidates.front();
    if (candidates.empty()) {
        error = "unknown option " + Quoted(typed);
        return nullptr;
    }
    error = "ambiguous option " + Quoted(typed) + ": ";
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (i > 0) error += i + 1 == candidates.size() ? " or " : ", ";
        error += Quoted(candidates[i]->name);
    }
    return nullptr;
}

const ProgramOption* FindShort(const std::vector<ProgramOption>& options, char letter) {
    for (const ProgramOption& option : options)
        if (option.letter != 0 && option.letter == letter) return &option;
    return nullptr;
}

// What an option does with its value; false, with error set, when it refuses it. spelled
// is the option as errors name it.
bool Apply(const ProgramOption& option, const std::string& spelled, std::string_view value,
           ParsedArguments& parsed) {
    // One output: a second one would silently take the first one's place.
    if (option.name == kOutputOption && !parsed.settings.options.outputPath.empty()) {
        parsed.error = "option " + Quoted(spelled) + " given twice";
        return false;
    }
    if (!option.apply(value)) {
        parsed.error = "invalid value " + Quoted(value) + " for " + spelled;
        return false;
    }
    return true;
}

}  // namespace

ParsedArguments ParseArguments(const std::vector<std::string>& arguments,
                               const std::vector<ProgramOption>& programOptions) {
    ParsedArguments parsed;
    ModeOptions modes;
    std::vector<ProgramOption> options = SharedOptions(parsed.settings, modes);
    options.insert(options.end(), programOptions.begin(), programOptions.end());

    bool optionsEnded = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            parsed.files.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        const bool lastArgument = i + 1 == arguments.size();
        if (argument[1] == '-') {
            // "--name" or "--name=VALUE", the name perhaps cut short.
            const size_t equals = argument.find('=');
            const ProgramOption* option =
                FindLong(options, std::string_view(argument).substr(0, equals), parsed.error);
            if (option == nullptr) return parsed;
            std::string_view value;
            if (equals != std::string::npos) {
                if (!option->takesValue) {
                    parsed.error = "option " + Quoted(option->name) + " takes no value";
                    return parsed;
                }
                value = std::string_view(argument).substr(equals + 1);
            } else if (option->takesValue) {
                if (lastArgument) {
                    parsed.error = "option " + Quoted(option->name) + " needs a value";
                    return parsed;
                }
                value = arguments[++i];
            }
            if (!Apply(*option, option->name, value, parsed)) return parsed;
            continue;
        }
        // Short options, one or several flags, the last perhaps with its value joined
        // ("-ciS64M") or as the next argument.
        for (size_t at = 1; at < argument.size(); ++at) {
            const char letter = argument[at];
            const ProgramOption* option = FindShort(options, letter);
            const std::string spelled = std::string("-") + letter;
            if (option == nullptr) {
                // An argument that begins with no option at all is shown whole: a file
                // name without "--" or "./" before it, most likely.
                const bool shownAlone = at == 1 || static_cast<unsigned char>(letter) >= 0x80;
                parsed.error = "unknown option " + Quoted(shownAlone ? argument : spelled) +
                               (shownAlone ? "" : " in " + Quoted(argument));
                return parsed;
            }
            if (!option->takesValue) {
                if (!Apply(*option, spelled, "", parsed)) return parsed;
                continue;
            }
            std::string_view value = std::string_view(argument).substr(at + 1);
            if (value.empty()) {
                if (lastArgument) {
                    parsed.error = "option " + Quoted(spelled) + " needs a value";
                    return parsed;
                }
                value = arguments[++i];
            }
            if (!Apply(*option, spelled, value, parsed)) return parsed;
            break;
        }
    }
    if (modes.dropWithOriginal && modes.onlyRepeated) {
        parsed.error =
            "options '--only-repeated' and '--drop-with-original' cannot be used together";
        return parsed;
    }
    if (modes.allRepeated) {
        const char* other = modes.dropWithOriginal                ? "--drop-with-original"
                            : modes.onlyRepeated                  ? "--only-repeated"
                            : parsed.settings.options.rules.count ? "--count"
                                                                  : nullptr;
        if (other != nullptr) {
            parsed.error =
                std::string("options '--all-repeated' and '") + other + "' cannot be used together";
            return parsed;
        }
        parsed.settings.mode = dedup::DedupMode::AllRepeated;
    }
    if (modes.dropWithOriginal) parsed.settings.mode = dedup::DedupMode::DropWithOriginal;
    if (modes.onlyRepeated) parsed.settings.mode = dedup::DedupMode::OnlyRepeated;
    if (std::count(parsed.files.begin(), parsed.files.end(), kStandardInput) > 1)
        parsed.error = "standard input ('-') named more than once";
    return parsed;
}

std::string OptionsHelp(const std::vector<ProgramOption>& programOptions) {
    PassSettings settings;
    ModeOptions modes;
    std::vector<ProgramOption> options = SharedOptions(settings, modes);
    options.insert(options.end(), programOptions.begin(), programOptions.end());
    std::string help;
    for (const ProgramOption& option : options) {
        if (!option.heading.empty()) help += option.heading + "\n";
        std::string names =
            option.letter != 0 ? std::string("  -") + option.letter + ", " : "      ";
        names += option.name;
        if (!option.valueName.empty()) names += " " + option.valueName;
        help += names;
        // Names too long for their column have their help on the next line.
        if (names.size() + 2 > kHelpColumn) {
            help += "\n";
            names.clear();
        }
        help.append(kHelpColumn - names.size(), ' ');
        size_t start = 0;
        for (size_t end; (end = option.help.find('\n', start)) != std::string::npos;
             start = end + 1) {
            help.append(option.help, start, end + 1 - start);
            help.append(kHelpMoreColumn, ' ');
        }
        help.append(option.help, start) += "\n";
    }
    return help;
}

}  // namespace cli
