#include "pass_check.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "dedup/dedup_pass.h"
#include "dedup/encoding/text_encoding.h"
#include "reference_model.h"
#include "rules_model.h"
#include "test_files.h"

namespace {

const char* const kLocales[] = {"C",           "en_US.UTF-8", "ru_RU.UTF-8", "ru_RU.CP1251",
                                "da_DK.UTF-8", "tr_TR.UTF-8", "de_DE.UTF-8", "sv_SE.UTF-8"};

// The rules' model reads white space in UTF-8 alone.
const char* const kUtf8Locales[] = {"C.UTF-8",     "en_US.UTF-8", "ru_RU.UTF-8",
                                    "da_DK.UTF-8", "tr_TR.UTF-8", "de_DE.UTF-8"};

dedup::PassOptions BudgetFor(uint8_t choice, size_t size) {
    using dedup::testing::ExternalOptions;
    switch (choice % 4) {
        case 1:
            return ExternalOptions(64 << 10, 1 + size % 7, 2);
        case 2:
            return ExternalOptions(64 << 10, 16, 3);
        case 3:
            return ExternalOptions(1 << 20, 64, 0);
        default:
            return {};
    }
}

// True when the pass reads content as UTF-16 or UTF-32 without a mark: the models read
// bytes, so such text is left to the encoding tests, which hold it to the same text named.
bool ReadAsUnmarkedWide(const std::string& content) {
    if (dedup::FindTextMark(content).length != 0) return false;
    const std::string_view start = std::string_view(content).substr(0, dedup::kEncodingSniffBytes);
    return dedup::SniffUnmarkedWide(start, start.size() == content.size()) !=
           dedup::TextEncoding::Unmarked;
}

}  // namespace

void CheckPassOn(uint8_t header, const std::string& content) {
    static const dedup::testing::TempDir directory;
    if (ReadAsUnmarkedWide(content)) return;
    const char* locale = kLocales[header % std::size(kLocales)];
    const dedup::PassOptions options = BudgetFor(header / std::size(kLocales), content.size());
    setenv("LC_ALL", locale, 1);

    const std::string input = directory / "in.txt";
    dedup::testing::WriteFile(input, content);
    for (const bool drop : {false, true}) {
        dedup::testing::NullProgress progress;
        dedup::RunDedupPass(input,
                            drop ? dedup::DedupMode::DropWithOriginal : dedup::DedupMode::KeepOne,
                            progress, options);
        const std::string written = dedup::testing::ReadFile(directory / "in_out.txt");
        if (written != dedup::reference::ExpectedOutput(content, locale, drop)) {
            std::fprintf(stderr, "mismatch in %s, drop=%d, budget %llu\n", locale, drop,
                         static_cast<unsigned long long>(options.memoryBudget));
            std::abort();
        }
    }
    if (dedup::testing::ReadFile(input) != content) std::abort();
}

void CheckRulesOn(uint8_t header, uint8_t rulesByte, const std::string& bytes) {
    static const dedup::testing::TempDir directory;
    // The model reads no byte-order mark (the pass's own model checks marked text): a byte
    // before any makes it a line's start.
    std::string content = bytes;
    for (const std::string_view mark :
         {std::string_view("\xEF\xBB\xBF"), std::string_view("\xFF\xFE"),
          std::string_view("\xFE\xFF"), std::string_view("\0\0\xFE\xFF", 4)}) {
        if (content.compare(0, mark.size(), mark) == 0) {
            content = "x" + content;
            break;
        }
    }
    if (ReadAsUnmarkedWide(content)) return;
    const char* locale = kUtf8Locales[header % std::size(kUtf8Locales)];
    dedup::PassOptions options = BudgetFor(header / std::size(kUtf8Locales), content.size());
    options.rules = {(rulesByte & 1) != 0, (rulesByte & 2) != 0, (rulesByte & 4) != 0,
                     (rulesByte & 8) != 0, (rulesByte & 16) != 0};
    const auto mode = static_cast<dedup::DedupMode>((rulesByte >> 5) % 3);
    setenv("LC_ALL", locale, 1);

    const std::string input = directory / "in.txt";
    dedup::testing::WriteFile(input, content);
    dedup::testing::NullProgress progress;
    dedup::RunDedupPass(input, mode, progress, options);
    const std::string written = dedup::testing::ReadFile(directory / "in_out.txt");
    if (written != dedup::reference::ExpectedRuledOutput(content, mode, options.rules)) {
        std::fprintf(stderr, "mismatch in %s, rules %d, budget %llu\n", locale, rulesByte,
                     static_cast<unsigned long long>(options.memoryBudget));
        std::abort();
    }
    if (dedup::testing::ReadFile(input) != content) std::abort();
}
