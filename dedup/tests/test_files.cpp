/*
 * Gives tests their scratch files, generated input and pass options. TempDir removes its directory
 * when it goes out of scope, and the file helpers work in binary so that line ends and NULs
 * survive unchanged. The generators use fixed arithmetic instead of random numbers, so the same
 * count gives the same bytes on each run.
 */
#include "test_files.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "dedup/dedup_pass.h"
#include "dedup/exceptions.h"

namespace dedup::testing {

namespace fs = std::filesystem;

TempDir::~TempDir() {
    // With an error code a failed removal is ignored; an exception leaving the destructor would
    // end the process.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::vector<std::string> TempDir::Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no set order, so sorting makes the result comparable.
    std::sort(names.begin(), names.end());
    return names;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool Exists(const std::string& path) {
    std::error_code ignored;
    // Looks at the link itself, so a dangling symbolic link counts as existing.
    return fs::exists(fs::symlink_status(path, ignored));
}

std::string PassFailure(const std::string& input, const PassOptions& options) {
    try {
        NullProgress progress;
        RunDedupPass(input, DedupMode::KeepOne, progress, options);
    } catch (const Exception& e) {
        return e.Message();
    }
    return "";
}

std::string Substitute(std::string text, const std::string& in, const std::string& out) {
    // "/tmp/x/out" gives "/tmp/x/". Without a slash, npos + 1 wraps to 0 and the folder is empty.
    const std::string folder = out.substr(0, out.rfind('/') + 1);
    for (auto [placeholder, value] :
         {std::pair<std::string, std::string>{"{in}", in}, {"{out}", out}, {"{folder}", folder}}) {
        // Searches from the start after each replacement, so a value must not contain its own
        // placeholder or the loop would not end.
        for (size_t at; (at = text.find(placeholder)) != std::string::npos;)
            text.replace(at, placeholder.size(), value);
    }
    return text;
}

std::string ManyLines(uint32_t count) {
    std::string content;
    content.reserve(count * 24u);
    for (uint32_t i = 0; i < count; ++i) {
        // 7919 is prime, so each number comes once if count is no multiple of it and the product
        // fits 32 bits: count 5 gives 0, 4, 3, 2, 1.
        content.append("line number ").append(std::to_string(i * 7919u % count)).push_back('\n');
    }
    return content;
}

std::string MixedScriptLines(int count) {
    static const char* const kStems[] = {"line",
                                         "\xd1\x81\xd1\x82\xd1\x80\xd0\xbe\xd0\xba\xd0\xb0",
                                         "\xc3\xa9t\xc3\xa9",
                                         "\xe8\xa1\x8c",
                                         "Line",
                                         "\xff"};
    std::string content;
    for (int i = 0; i < count; ++i) {
        if (i > 0) content += '\n';
        content += kStems[i % 6];
        content += ' ';
        // The numbers stay within 0 to count / 2; the + 1 keeps the divisor above zero when count
        // is 1.
        content += std::to_string(i * 7919 % (count / 2 + 1));
    }
    return content;
}

PassOptions AllCoresOptions() {
    PassOptions options;
    options.tuning.parallelCountBytes = 1;
    options.tuning.parallelSortLines = 1;
    return options;
}

PassOptions ExternalOptions(uint64_t budget, uint64_t chunkBytes, uint32_t fanIn) {
    PassOptions options;
    options.memoryBudget = budget;
    options.tuning.alwaysExternal = true;
    // With the floor at 1, a chunkBytes from 1 up never falls below the minimum.
    options.tuning.minChunkBytes = 1;
    options.tuning.maxChunkBytes = chunkBytes;
    options.tuning.maxFanIn = fanIn;
    // The last merge in two halves as soon as runs can be split.
    options.tuning.parallelMergeBytes = 1;
    options.tuning.runMarkEvery = 4;
    return options;
}

}  // namespace dedup::testing
