#include "result_text.h"

#include <string_view>

#include "dedup/files/output_naming.h"
#include "error_text.h"
#include "except_list.h"
#include "file_name.h"
#include "rule_items.h"

namespace shell {

namespace {

constexpr Text kDone{"Готово", "Done"};
constexpr Text kDoneCut{"Готово, текст оборван на NUL", "Done, text cut at a NUL"};
constexpr Text kStopped{"Остановлено", "Stopped"};
constexpr Text kFailed{"Ошибка", "Failed"};
constexpr Text kNothingWritten{"ничего не записано", "nothing written"};
constexpr Text kRead{"прочитано", "read"};
constexpr Text kDistinct{"различных", "distinct"};
constexpr Text kWritten{"записано", "written"};
constexpr Text kFilesWritten{"записано файлов", "files written"};
constexpr Text kFilesFailed{"с ошибкой", "failed"};
constexpr Text kCutAt{"оборван на NUL в байте", "cut at a NUL at byte"};
constexpr Text kNotRead{"не прочитано байт после него", "bytes after it not read"};
constexpr Text kTextOf{"Текст", "The text of"};
constexpr Text kRules{"Правила", "Rules"};
constexpr Text kNoRules{"нет", "none"};
constexpr Text kExceptRule{"Исключить строки из списка ", "Except the lines of "};

// The output a written file's pass named, or the one beside its input when the pass did not
// say (a stand-in).
std::string OutputOf(const BatchOutcome& outcome, size_t index) {
    const std::string& named = outcome.results[index].outputPath;
    return named.empty() ? dedup::DefaultOutputPath(outcome.written[index]) : named;
}

std::string Figures(const dedup::PassResult& result, Language language) {
    return std::string(kRead.In(language)) + " " + std::to_string(result.lines) + ", " +
           std::string(kDistinct.In(language)) + " " + std::to_string(result.distinct) + ", " +
           std::string(kWritten.In(language)) + " " + std::to_string(result.written);
}

std::string FileCounts(const BatchOutcome& outcome, Language language) {
    return std::string(kFilesWritten.In(language)) + " " + std::to_string(outcome.written.size()) +
           ", " + std::string(kFilesFailed.In(language)) + " " +
           std::to_string(outcome.failures.size());
}

bool AnyCut(const BatchOutcome& outcome) {
    for (const dedup::PassResult& result : outcome.results)
        if (result.nulAt) return true;
    return false;
}

}  // namespace

Ending EndingOf(const BatchOutcome& outcome) {
    if (outcome.stopped) return Ending::Stopped;
    if (outcome.written.empty() && !outcome.failures.empty()) return Ending::Failed;
    return Ending::Finished;
}

ResultText DescribeOutcome(const BatchOutcome& outcome, Language language) {
    const Ending ending = EndingOf(outcome);
    const bool single = !outcome.stopped && outcome.written.size() + outcome.failures.size() == 1;
    std::string_view word = ending == Ending::Stopped  ? kStopped.In(language)
                            : ending == Ending::Failed ? kFailed.In(language)
                                                       : kDone.In(language);
    if (ending == Ending::Finished && AnyCut(outcome)) word = kDoneCut.In(language);

    ResultText text;
    text.line = std::string(word) + ": ";
    if (single && ending == Ending::Finished) {
        text.line.append(FileNameOf(OutputOf(outcome, 0)))
            .append(" \u2014 ")
            .append(Figures(outcome.results.front(), language));
    } else if (single) {
        text.line.append(FileNameOf(outcome.failures.front().path));
    } else if (outcome.written.empty() && outcome.failures.empty()) {
        text.line.append(kNothingWritten.In(language));
    } else {
        text.line.append(FileCounts(outcome, language));
    }

    text.details = word;
    if (!single) text.details.append(": ").append(FileCounts(outcome, language));
    for (size_t i = 0; i < outcome.written.size(); ++i) {
        const dedup::PassResult& result = outcome.results[i];
        text.details.append("\n")
            .append(OutputOf(outcome, i))
            .append(": ")
            .append(Figures(result, language));
        if (result.nulAt) {
            text.details.append("\n")
                .append(kTextOf.In(language))
                .append(" ")
                .append(outcome.written[i])
                .append(" ")
                .append(kCutAt.In(language))
                .append(" ")
                .append(std::to_string(*result.nulAt))
                .append(", ")
                .append(kNotRead.In(language))
                .append(": ")
                .append(std::to_string(result.bytesAfterNul));
        }
    }
    for (const FileFailure& failure : outcome.failures) {
        text.details.append("\n").append(failure.message.empty() ? failure.path
                                                                 : ErrorBoxText(failure.message));
    }
    return text;
}

std::string DescribeRules(const dedup::PassOptions& options, Language language) {
    std::string text = std::string(kRules.In(language)) + ": ";
    bool any = false;
    const auto add = [&](std::string_view rule) {
        if (any) text += ", ";
        text += rule;
        any = true;
    };
    for (const RuleItem& item : kRuleItems)
        if (options.rules.*item.rule) add(item.caption.In(language));
    // The whole path: the menu's caption has room for the list's name alone.
    for (const std::string& list : options.exceptLists)
        add(std::string(kExceptRule.In(language)) + list);
    if (!any) text += kNoRules.In(language);
    return text;
}

std::string DescribeRules(const dedup::LineRules& rules, Language language) {
    dedup::PassOptions options;
    options.rules = rules;
    return DescribeRules(options, language);
}

std::optional<std::string> LastOutputWritten(const BatchOutcome& outcome) {
    if (outcome.written.empty()) return std::nullopt;
    return OutputOf(outcome, outcome.written.size() - 1);
}

}  // namespace shell
