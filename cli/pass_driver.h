#pragma once
// Runs the pass of the command-line programs over their files, one after the other, and
// tells how it went in the exit status. What a program shows of each pass (a bar, figures,
// nothing) is its PassView; failures the driver reports itself, on standard error.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/driver_arguments.h"
#include "dedup/dedup_pass.h"
#include "dedup/progress.h"

namespace cli {

// A program's view of the passes: the pass reports its progress here, and the driver
// tells it when each file begins and ends. It stops the pass when StopRequested (see
// stop_request.h) says so.
class PassView : public dedup::Progress {
public:
    void SetMin(int32_t) override {}
    void SetMax(int32_t) override {}
    void SetPosition(int32_t) override {}
    bool StopRequested() override;

    // Before the pass on path; size is the file's size, 0 when it cannot be opened (the
    // pass then fails and says why).
    virtual void Starting(const std::string& /*path*/, uint64_t /*size*/) {}
    // After the pass, however it ended, before anything else is written.
    virtual void Ended() {}
    // After a pass that wrote its output, with the seconds it took.
    virtual void Written(const std::string& /*path*/, const dedup::PassResult& /*result*/,
                         double /*seconds*/) {}
    // The same, with what was read and where it went as messages call them: a file, its
    // output file, "standard input", "standard output", the inputs joined ("a.txt, b.txt").
    // Calls Written(input, ...) unless a view says more.
    virtual void WrittenTo(const std::string& input, const std::string& /*output*/,
                           const dedup::PassResult& result, double seconds) {
        Written(input, result, seconds);
    }
};

// The exit statuses of the programs.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  // a file failed; the others were still done
inline constexpr int kExitUsage = 2;

// Runs the pass with settings on each file in turn. A failed file does not stop the
// others: its message goes to standard error, after messagePrefix, and the exit status
// becomes kExitFailure. A stop request ends the pass that runs (leaving nothing of it) and
// starts no other; the status is then StopExitStatus(). Otherwise kExitSuccess.
//
// kStandardInput ("-") reads standard input: as it is when it is a regular file not read
// from yet, else spilled into a file of the program's own (in the folder of
// options.temporaryFolder, else the output's folder, else the system's temporary one) that
// nothing outlives. A temporaryFolder that cannot take a run fails each file before it is
// read. Without an output path its output
// goes to standard output: the pass writes it to a temporary file, copied there once the
// pass has succeeded. An output path of "-" means standard output too, and one that names
// a stream of the process (dedup::OutputStreamNamed: /dev/stderr, /dev/fd/3) that stream;
// a stream the program was started without fails the file before anything is read. With
// an output path and several files, the files are joined into one list (InputJoiner, in a
// spill in the output's folder, given the permission bits common to them all) and one pass
// writes one output from it; a file that cannot be read, or one in another encoding, fails
// them all. Messages and figures show names with their control characters escaped
// (printable_text.h).
int RunPasses(const std::vector<std::string>& files, const PassSettings& settings, PassView& view,
              std::string_view messagePrefix);

// True when some output of RunPasses goes to standard output: "-o -", or standard input
// among the files without -o.
bool WritesStandardOutput(const std::vector<std::string>& files, const PassSettings& settings);

}  // namespace cli
