#include "cli/driver_arguments.h"

#include <algorithm>

#include "dedup/memory/memory_budget.h"

namespace cli {

namespace {

// Which lines the mode options ask for; two of them together are refused.
struct ModeOptions {
    bool dropWithOriginal = false;
    bool onlyRepeated = false;
};

// A flag that sets one of the line rules.
ProgramOption RuleOption(const char* name, bool& rule) {
    return {name, false, [&rule](std::string_view) { return rule = true; }};
}

// The options of the pass, shared by every program: one row each.
std::vector<ProgramOption> SharedOptions(PassSettings& settings, ModeOptions& modes) {
    dedup::LineRules& rules = settings.options.rules;
    auto output = [&settings](std::string_view path) {
        settings.options.outputPath = std::string(path);
        return !path.empty();
    };
    return {
        {"--drop-with-original", false,
         [&modes](std::string_view) { return modes.dropWithOriginal = true; }},
        {"--only-repeated", false,
         [&modes](std::string_view) { return modes.onlyRepeated = true; }},
        RuleOption("--keep-order", rules.keepOrder),
        RuleOption("--ignore-case", rules.ignoreCase),
        RuleOption("--ignore-spacing", rules.ignoreSpacing),
        RuleOption("--count", rules.count),
        RuleOption("--header", rules.header),
        {"-o", true, output},
        {"--output", true, output},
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
         }},
        {"--memory", true,
         [&settings](std::string_view size) {
             return dedup::ParseMemorySize(size, settings.options.memoryBudget);
         }},
        {"--encoding", true,
         [&settings](std::string_view name) {
             if (!dedup::IsKnownEncoding(name)) return false;
             settings.options.encoding = std::string(name);
             return true;
         }},
    };
}

std::string Quoted(std::string_view text) {
    std::string quoted = "'";
    quoted.append(text);
    return quoted += "'";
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
        // "--name=VALUE"; a short option's value may follow it at once ("-oFILE").
        const bool isShort = argument[1] != '-';
        const size_t equals = isShort ? std::string::npos : argument.find('=');
        const std::string_view name = std::string_view(argument).substr(0, isShort ? 2 : equals);
        const ProgramOption* option = nullptr;
        for (const ProgramOption& candidate : options)
            if (candidate.name == name) option = &candidate;
        if (option == nullptr || (isShort && argument.size() > 2 && !option->takesValue)) {
            parsed.error = "unknown option " + Quoted(isShort ? argument : name);
            return parsed;
        }
        // One output: a second one would silently take the first one's place.
        if ((name == "-o" || name == "--output") && !parsed.settings.options.outputPath.empty()) {
            parsed.error = "option " + Quoted(name) + " given twice";
            return parsed;
        }
        std::string_view value;
        if (isShort && argument.size() > 2) {
            value = std::string_view(argument).substr(2);
        } else if (equals != std::string::npos) {
            if (!option->takesValue) {
                parsed.error = "option " + Quoted(name) + " takes no value";
                return parsed;
            }
            value = std::string_view(argument).substr(equals + 1);
        } else if (option->takesValue) {
            if (i + 1 == arguments.size()) {
                parsed.error = "option " + Quoted(name) + " needs a value";
                return parsed;
            }
            value = arguments[++i];
        }
        if (!option->apply(value)) {
            parsed.error = "invalid value " + Quoted(value) + " for " + std::string(name);
            return parsed;
        }
    }
    if (modes.dropWithOriginal && modes.onlyRepeated) {
        parsed.error =
            "options '--only-repeated' and '--drop-with-original' cannot be used together";
        return parsed;
    }
    if (modes.dropWithOriginal) parsed.settings.mode = dedup::DedupMode::DropWithOriginal;
    if (modes.onlyRepeated) parsed.settings.mode = dedup::DedupMode::OnlyRepeated;
    if (std::count(parsed.files.begin(), parsed.files.end(), kStandardInput) > 1)
        parsed.error = "standard input ('-') named more than once";
    return parsed;
}

}  // namespace cli
