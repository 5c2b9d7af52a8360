// The whole pass on a file of any bytes, in both modes, against the plain model. The
// first byte picks the locale, so that both the ASCII fast path and the sort keys of
// several collations and character sets are exercised.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "dedup/dedup_pass.h"
#include "reference_model.h"
#include "test_files.h"

namespace {

const char* const kLocales[] = {"C",           "en_US.UTF-8", "ru_RU.UTF-8", "ru_RU.CP1251",
                                "da_DK.UTF-8", "tr_TR.UTF-8"};

std::string ScratchDirectory() {
    std::string pattern = "/tmp/nembrel-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const std::string directory = ScratchDirectory();
    const char* locale = kLocales[data[0] % std::size(kLocales)];
    const std::string_view content(reinterpret_cast<const char*>(data) + 1, size - 1);
    setenv("LC_ALL", locale, 1);

    const std::string input = directory + "/in.txt";
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
    }
    for (const bool drop : {false, true}) {
        dedup::testing::NullProgress progress;
        dedup::RunDedupPass(
            input, drop ? dedup::DedupMode::DropWithOriginal : dedup::DedupMode::KeepOne, progress);
        const std::string written = ReadAll(directory + "/in_out.txt");
        if (written != dedup::reference::ExpectedOutput(content, locale, drop)) {
            std::fprintf(stderr, "mismatch in %s, drop=%d\n", locale, drop);
            std::abort();
        }
    }
    if (ReadAll(input) != content) std::abort();
    return 0;
}
