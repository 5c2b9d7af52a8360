#include <windows.h>

#include <cstdlib>
#include <random>
#include <stdexcept>

#include "test_files.h"

// The Windows side of the test support. There is no child under limits here: the tests
// that need one are POSIX-only. The locale is set for the C library alone: the pass
// collates in the user's default locale, whatever LC_ALL says.

namespace dedup::testing {

TempDir::TempDir() {
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH) throw std::runtime_error("no temporary folder");
    std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring name =
            std::wstring(temp, length) + L"nembrel-test-" + std::to_wstring(random() % 1000000000);
        if (CreateDirectoryW(name.c_str(), nullptr)) {
            path_.assign(name.begin(), name.end());  // the temporary folder's path is ASCII
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

ScopedLocale::ScopedLocale(const char* name) {
    const char* old = std::getenv("LC_ALL");
    hadValue_ = old != nullptr;
    if (hadValue_) saved_ = old;
    _putenv_s("LC_ALL", name);
}

ScopedLocale::~ScopedLocale() {
    _putenv_s("LC_ALL", hadValue_ ? saved_.c_str() : "");
}

}  // namespace dedup::testing
