#include "cli/pass_driver.h"

#include <chrono>
#include <exception>

#include "cli/error_console.h"
#include "cli/stop_request.h"
#include "dedup/exceptions.h"
#include "dedup/files/input_file.h"

namespace cli {

namespace {

// The file's size for the view; the pass itself reports a file that cannot be opened.
uint64_t SizeOf(const std::string& path) {
    try {
        return dedup::InputFile(path).Size();
    } catch (const dedup::Exception&) {
        return 0;
    }
}

}  // namespace

bool PassView::StopRequested() {
    return cli::StopRequested();
}

int RunPasses(const std::vector<std::string>& files, const PassSettings& settings, PassView& view,
              std::string_view messagePrefix) {
    int status = kExitSuccess;
    for (const std::string& file : files) {
        view.Starting(file, SizeOf(file));
        const auto start = std::chrono::steady_clock::now();
        bool failed = false;
        std::string failure;
        dedup::PassResult result;
        try {
            result = dedup::RunDedupPass(file, settings.mode, view, settings.options);
        } catch (const dedup::EAbort&) {
            view.Ended();
            return StopExitStatus();
        } catch (const std::exception& e) {
            failed = true;
            failure = e.what();
        }
        view.Ended();
        if (failed) {
            WriteError(std::string(messagePrefix) + failure + "\n");
            status = kExitFailure;
            continue;
        }
        view.Written(
            file, result,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return status;
}

}  // namespace cli
