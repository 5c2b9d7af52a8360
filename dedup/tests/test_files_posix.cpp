#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "test_files.h"

// The POSIX side of the test support: scratch folders, children under limits, the locale.

namespace dedup::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "nembrel-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

std::string PassFailureInChild(const std::string& input, unsigned long fileSizeLimit,
                               unsigned long memoryLimit, const PassOptions& options) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return "pipe failed";
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        // As a program starts: a file-size limit signals by default, which would kill
        // the child without a word unless the pass itself takes care.
        signal(SIGXFSZ, SIG_DFL);
        const rlimit fileSize{fileSizeLimit, fileSizeLimit};
        const rlimit memory{memoryLimit, memoryLimit};
        setrlimit(RLIMIT_FSIZE, &fileSize);
        setrlimit(RLIMIT_AS, &memory);
        std::string message;
        try {
            message = PassFailure(input, options);
        } catch (const std::exception& e) {
            message = std::string("unexpected: ") + e.what();
        } catch (...) {
            message = "unexpected exception";
        }
        (void)!write(pipeFds[1], message.data(), message.size());
        _exit(0);
    }
    close(pipeFds[1]);
    std::string message;
    char chunk[256];
    for (ssize_t got; (got = read(pipeFds[0], chunk, sizeof chunk)) > 0;)
        message.append(chunk, got);
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status)) return "child died";
    return message;
}

ScopedLocale::ScopedLocale(const char* name) {
    const char* old = std::getenv("LC_ALL");
    hadValue_ = old != nullptr;
    if (hadValue_) saved_ = old;
    setenv("LC_ALL", name, 1);
}

ScopedLocale::~ScopedLocale() {
    if (hadValue_) {
        setenv("LC_ALL", saved_.c_str(), 1);
    } else {
        unsetenv("LC_ALL");
    }
}

}  // namespace dedup::testing
