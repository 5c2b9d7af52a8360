#include "cli/driver_arguments.h"

#include "dedup/memory/memory_budget.h"

namespace cli {

namespace {

// The options of the pass, shared by every program: one row each.
std::vector<ProgramOption> SharedOptions(PassSettings& settings) {
    return {
        {"--drop-with-original", false,
         [&settings](std::string_view) {
             settings.mode = dedup::DedupMode::DropWithOriginal;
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
    std::vector<ProgramOption> options = SharedOptions(parsed.settings);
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
        const size_t equals = argument.find('=');
        const std::string_view name = std::string_view(argument).substr(0, equals);
        const ProgramOption* option = nullptr;
        for (const ProgramOption& candidate : options)
            if (candidate.name == name) option = &candidate;
        if (option == nullptr) {
            parsed.error = "unknown option " + Quoted(name);
            return parsed;
        }
        std::string_view value;
        if (equals != std::string::npos) {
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
    return parsed;
}

}  // namespace cli
