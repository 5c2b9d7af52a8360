// The whole pass on a file of any bytes, in both modes, against the plain model. The
// first byte picks the locale, so that both the ASCII fast path and the sort keys of
// several collations and character sets are exercised, and the memory budget: in memory,
// or in sorted runs on disk of a few bytes each, merged in several rounds.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dedup/dedup_pass.h"
#include "reference_model.h"
#include "test_files.h"

namespace {

const char* const kLocales[] = {"C",           "en_US.UTF-8", "ru_RU.UTF-8", "ru_RU.CP1251",
                                "da_DK.UTF-8", "tr_TR.UTF-8"};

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const dedup::testing::TempDir directory;
    const uint8_t header = data[0];
    const char* locale = kLocales[header % std::size(kLocales)];
    const dedup::PassOptions options = BudgetFor(header / std::size(kLocales), size);
    const std::string content(reinterpret_cast<const char*>(data) + 1, size - 1);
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
    return 0;
}
