#pragma once
// Scratch files for tests: a fresh directory per test, removed afterwards.

#include <cstdint>
#include <string>
#include <vector>

#include "dedup/dedup_pass.h"
#include "dedup/progress.h"

namespace dedup::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // The names in the directory, sorted; "." and ".." left out.
    std::vector<std::string> Names() const;

private:
    std::string path_;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);

// A progress sink that ignores every report.
class NullProgress : public Progress {
public:
    void SetMin(int32_t) override {}
    void SetMax(int32_t) override {}
    void SetPosition(int32_t) override {}
};

// Runs the pass (KeepOne) on input here and returns the message of its failure, "" when
// it succeeds.
std::string PassFailure(const std::string& input, const PassOptions& options = {});

// Runs PassFailure in a child process with the given limits on file
// size and address space. A write past the file size limit fails with EFBIG, as on a
// full disk.
std::string PassFailureInChild(const std::string& input, unsigned long fileSizeLimit,
                               unsigned long memoryLimit, const PassOptions& options = {});

// text with {in} and {out} replaced by the paths given, and {folder} by out's folder with
// its slash: a message as a test expects it.
std::string Substitute(std::string text, const std::string& in, const std::string& out);

// count lines "line number N", N from 0 to count - 1 shuffled, each with an LF.
std::string ManyLines(uint32_t count);

// What a test writes at the output's name before a pass, to see that it survives a failure.
inline constexpr char kEarlierOutput[] = "earlier output\r\n";

// True in a build with AddressSanitizer, whose own memory and appetite for address space
// leave memory limits and measurements without meaning.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kUnderAddressSanitizer = true;
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif

// count lines (some repeated) of ASCII, Cyrillic, accented Latin, CJK and bad UTF-8, so
// that a sort meets all the kinds of lines it orders in different ways; no final line end.
std::string MixedScriptLines(int count);

// Options that count and sort on all cores however small the input.
PassOptions AllCoresOptions();

// Options that make even a small input take the sorted runs on disk, in chunks of at most
// chunkBytes, merging fanIn runs at a time, the last merge in two halves, with the given
// memory budget.
PassOptions ExternalOptions(uint64_t budget, uint64_t chunkBytes, uint32_t fanIn);

// Sets LC_ALL for the life of the object, so sorting tests do not depend on the machine.
class ScopedLocale {
public:
    explicit ScopedLocale(const char* name);
    ~ScopedLocale();

private:
    std::string saved_;
    bool hadValue_;
};

}  // namespace dedup::testing
