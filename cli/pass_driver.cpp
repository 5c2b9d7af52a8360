#include "cli/pass_driver.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "cli/error_console.h"
#include "cli/input_join.h"
#include "cli/printable_text.h"
#include "cli/stop_request.h"
#include "dedup/encoding/text_encoding.h"
#include "dedup/encoding/text_end.h"
#include "dedup/exceptions.h"
#include "dedup/files/input_file.h"
#include "dedup/files/output_clashes.h"
#include "dedup/files/output_naming.h"
#include "dedup/files/same_file.h"
#include "dedup/files/scratch_file.h"
#include "dedup/files/standard_streams.h"
#include "dedup/messages.h"

namespace cli {

namespace {

// The piece standard input and joined files are copied in.
constexpr size_t kCopyPiece = size_t{1} << 20;

// The file's size for the view; the pass itself reports a file that cannot be opened.
uint64_t SizeOf(const std::string& path) {
    try {
        return dedup::InputFile(path).Size();
    } catch (const dedup::Exception&) {
        return 0;
    }
}

// Throws EAbort once a stop has been asked for: the tick of the driver's own copying.
void StopWhenAsked(uint64_t) {
    if (StopRequested()) throw dedup::EAbort();
}

// What messages call an input file.
std::string InputName(const std::string& file) {
    return file == kStandardInput ? dedup::kStandardInputName : file;
}

// Calls take(bytes, size) with the input's bytes in pieces, until it ends or until done()
// says the rest is not wanted.
template <typename Take, typename Done>
void ReadInput(const std::string& file, Take take, Done done) {
    std::vector<char> piece(kCopyPiece);
    std::optional<dedup::InputFile> input;
    if (file != kStandardInput) input.emplace(file);
    while (!done()) {
        const size_t got =
            input ? input->Read(piece.data(), piece.size(), StopWhenAsked)
                  : dedup::ReadStandardInput(piece.data(), piece.size(), StopWhenAsked);
        if (got == 0) break;
        take(piece.data(), got);
        StopWhenAsked(got);
    }
}

// One pass as the driver runs it.
struct PassPlan {
    std::string input;      // what messages call what is read
    std::string output;     // what they call where it goes
    std::string inputPath;  // what the pass reads
    dedup::PassOptions options;
    std::unique_ptr<dedup::SpillFile> spill;  // the text read, when it is no file of its own
    std::unique_ptr<dedup::StandardOutputFile> standardOutput;  // for a stream
    bool streamCut = false;          // standard input was read only up to its text's end
    std::vector<std::string> notes;  // said after the pass, --quiet or not
};

// The options' encoding for text without a mark, as the pass takes it: nothing when none
// is named (the text's start then tells).
std::optional<dedup::TextEncoding> UnmarkedEncoding(const dedup::PassOptions& options) {
    if (options.encoding.empty()) return std::nullopt;
    return dedup::WideEncodingNamed(options.encoding);
}

// Readies the plan's output for a stream when it goes to one: "-o -", and standard input
// without -o, mean standard output; -o may name another stream of the process
// (/dev/stderr, /dev/fd/3). First of all, so that a stream that cannot take the output
// fails before anything is read, and one named by number is the caller's.
bool GoesToStandardOutput(const std::string& outputPath, bool fromStandardInput) {
    return outputPath == kStandardInput || (outputPath.empty() && fromStandardInput);
}

void PlanStream(PassPlan& plan, bool fromStandardInput) {
    const std::string& path = plan.options.outputPath;
    std::optional<dedup::OutputStream> stream;
    if (GoesToStandardOutput(path, fromStandardInput)) {
        stream.emplace();
    } else {
        stream = dedup::OutputStreamNamed(path);
    }
    if (stream) plan.standardOutput = std::make_unique<dedup::StandardOutputFile>(*stream);
}

// Where the joined inputs go: the system's temporary folder when the output goes to a
// stream, else the output's folder.
std::unique_ptr<dedup::SpillFile> NewSpill(const PassPlan& plan) {
    if (plan.standardOutput) return std::make_unique<dedup::SpillFile>(dedup::TemporaryFolder());
    // A folder that cannot take the spill cannot take the output: say so by its name.
    return std::make_unique<dedup::SpillFile>(dedup::ExtractFilePath(plan.options.outputPath),
                                              plan.options.outputPath);
}

// Where standard input's copy goes: the folder -T names, else the system's temporary folder
// when the output goes to a stream, else the output's folder.
std::unique_ptr<dedup::SpillFile> NewInputSpill(const PassPlan& plan) {
    if (!plan.options.temporaryFolder.empty())
        return std::make_unique<dedup::SpillFile>(dedup::FolderPath(plan.options.temporaryFolder));
    return NewSpill(plan);
}

// Sends the plan's output to its stream, through the temporary file.
void PlanStandardOutput(PassPlan& plan) {
    plan.options.outputPath = plan.standardOutput->Path();
    plan.output = plan.standardOutput->StreamName();
}

// Fails when -T names a folder that cannot take a run, before any list is read (the pass
// would find it only once it has read its input).
void CheckTemporaryFolder(const dedup::PassOptions& options) {
    if (!options.temporaryFolder.empty())
        dedup::ScratchFile probe(dedup::FolderPath(options.temporaryFolder));
}

// The plan for one file, standard input read (and spilled) already.
PassPlan PlanFor(const std::string& file, const PassSettings& settings) {
    PassPlan plan;
    plan.options = settings.options;
    plan.input = InputName(file);
    plan.inputPath = file;
    PlanStream(plan, file == kStandardInput);
    if (file == kStandardInput) {
        plan.inputPath = dedup::StandardInputPath();
        if (plan.inputPath.empty()) {
            CheckTemporaryFolder(plan.options);
            plan.spill = NewInputSpill(plan);
            // Copied up to where its text ends: a device (/dev/zero) never ends at all.
            dedup::TextEnd end(UnmarkedEncoding(plan.options));
            ReadInput(
                file,
                [&](const char* bytes, size_t size) {
                    plan.spill->Write(bytes, size);
                    plan.streamCut = end.Take(bytes, size);
                },
                [&] { return plan.streamCut; });
            plan.inputPath = plan.spill->Finish();
        }
    }
    if (plan.standardOutput) {
        PlanStandardOutput(plan);
        return plan;
    }
    plan.output = plan.options.outputPath;  // the pass's own name for it, when none is given
    return plan;
}

// Joins the plan's next input on, as a pass would read it alone. Where its text ends at a
// NUL, notes so; and refuses an output that is that input, as the pass refuses one: it
// would be replaced by the text before the NUL.
void JoinInput(PassPlan& plan, InputJoiner& joiner, const std::string& file) {
    // Standard input may be a file (< a.txt), but only until it is read from.
    const std::string path = file == kStandardInput ? dedup::StandardInputPath() : file;
    const std::string name = InputName(file);
    joiner.Begin(name);
    ReadInput(
        file, [&joiner](const char* bytes, size_t size) { joiner.Add(bytes, size); },
        [&joiner] { return joiner.InputEnded(); });
    joiner.End();
    if (!joiner.NulAt()) return;
    const uint64_t nulAt = *joiner.NulAt();
    const uint64_t after = joiner.BytesAfterNul(path.empty() ? 0 : SizeOf(path));
    if (!plan.standardOutput && !path.empty() && dedup::IsSameFile(path, plan.output)) {
        throw dedup::EFCreateError(dedup::messages::OutputWouldCutInput(plan.output, nulAt, after));
    }
    plan.notes.push_back(file == kStandardInput
                             ? dedup::messages::StreamEndsAtNul(name, nulAt)
                             : dedup::messages::TextEndsAtNul(name, nulAt, after));
}

// The plan for several files into the one output file: joined into a spill first.
PassPlan JoinedPlan(const std::vector<std::string>& files, const PassSettings& settings) {
    PassPlan plan;
    plan.options = settings.options;
    plan.output = plan.options.outputPath;
    for (const std::string& file : files)
        plan.input += (plan.input.empty() ? "" : ", ") + InputName(file);
    PlanStream(plan, false);
    plan.spill = NewSpill(plan);
    CheckTemporaryFolder(plan.options);
    // Without --encoding, each input's first bytes tell its encoding.
    InputJoiner joiner(UnmarkedEncoding(plan.options), plan.options.rules.header,
                       [&plan](const char* bytes, size_t size) { plan.spill->Write(bytes, size); });
    for (const std::string& file : files) {
        // The output gets the most private of the inputs' modes, as it would get one's.
        plan.spill->NarrowPermissionsTo(file == kStandardInput ? "" : file);
        JoinInput(plan, joiner, file);
    }
    // The pass reads the joined text in the encoding found for its first input.
    if (const std::string found = joiner.FoundEncodingName(); !found.empty())
        plan.options.encoding = found;
    plan.inputPath = plan.spill->Finish();
    if (plan.standardOutput) PlanStandardOutput(plan);
    return plan;
}

// Runs the plan's pass and sends its output where it goes. A message that names the file
// the pass read by another path (a spill, /proc/self/fd/0) names what was read instead.
dedup::PassResult RunPlan(PassPlan& plan, const PassSettings& settings, PassView& view) {
    try {
        const dedup::PassResult result =
            dedup::RunDedupPass(plan.inputPath, settings.mode, view, plan.options);
        if (plan.standardOutput) plan.standardOutput->CopyToStandardOutput(StopWhenAsked);
        return result;
    } catch (const dedup::EAbort&) {
        throw;
    } catch (const std::exception& e) {
        std::string message = e.what();
        if (plan.inputPath != plan.input) {
            for (size_t at; (at = message.find(plan.inputPath)) != std::string::npos;)
                message.replace(at, plan.inputPath.size(), plan.input);
        }
        throw std::runtime_error(message);
    }
}

}  // namespace

bool PassView::StopRequested() {
    return cli::StopRequested();
}

int RunPasses(const std::vector<std::string>& files, const PassSettings& settings, PassView& view,
              std::string_view messagePrefix) {
    const bool joined = files.size() > 1 && !settings.options.outputPath.empty();
    // Each file to its own output beside it: one that would replace another input, or an
    // earlier file's output, is refused before anything is written.
    std::vector<std::string> inputs, outputs;
    for (const std::string& file : files) {
        const bool named = file != kStandardInput && settings.options.outputPath.empty();
        inputs.push_back(file != kStandardInput ? file : "");
        outputs.push_back(named ? dedup::DefaultOutputPath(file) : "");
    }
    const std::vector<std::string> clashes =
        joined ? std::vector<std::string>(files.size()) : dedup::OutputClashes(inputs, outputs);
    int status = kExitSuccess;
    for (size_t i = 0; i < (joined ? 1 : files.size()); ++i) {
        const auto start = std::chrono::steady_clock::now();
        bool started = false, failed = false;
        std::string failure;
        PassPlan plan;
        dedup::PassResult result;
        try {
            if (!clashes[i].empty()) throw dedup::EFCreateError(clashes[i]);
            plan = joined ? JoinedPlan(files, settings) : PlanFor(files[i], settings);
            view.Starting(plan.input,
                          plan.spill != nullptr ? plan.spill->Size() : SizeOf(plan.inputPath));
            started = true;
            result = RunPlan(plan, settings, view);
        } catch (const dedup::EAbort&) {
            if (started) view.Ended();
            return StopExitStatus();
        } catch (const std::exception& e) {
            failed = true;
            failure = e.what();
        }
        if (started) view.Ended();
        if (failed) {
            WriteError(std::string(messagePrefix) + Printable(failure) + "\n");
            status = kExitFailure;
            continue;
        }
        if (!plan.standardOutput) plan.output = result.outputPath;
        view.WrittenTo(
            plan.input, plan.output, result,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (result.nulAt) {
            plan.notes.push_back(plan.streamCut
                                     ? dedup::messages::StreamEndsAtNul(plan.input, *result.nulAt)
                                     : dedup::messages::TextEndsAtNul(plan.input, *result.nulAt,
                                                                      result.bytesAfterNul));
        }
        for (const std::string& note : plan.notes)
            WriteError(std::string(messagePrefix) + Printable(note) + "\n");
    }
    return status;
}

bool WritesStandardOutput(const std::vector<std::string>& files, const PassSettings& settings) {
    const bool readsStandardInput =
        std::find(files.begin(), files.end(), kStandardInput) != files.end();
    return GoesToStandardOutput(settings.options.outputPath, readsStandardInput);
}

}  // namespace cli
