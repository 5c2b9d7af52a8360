#include "dedup/dedup_pass.h"

#include "dedup/collation/line_collator.h"
#include "dedup/distinct_lines.h"
#include "dedup/encoding/text_input.h"
#include "dedup/encoding/text_output.h"
#include "dedup/exceptions.h"
#include "dedup/external/external_sort.h"
#include "dedup/files/file_buffer.h"
#include "dedup/files/input_file.h"
#include "dedup/files/output_file.h"
#include "dedup/files/output_naming.h"
#include "dedup/files/same_file.h"
#include "dedup/line_sorter.h"
#include "dedup/line_splitter.h"
#include "dedup/memory/large_allocation.h"
#include "dedup/memory/memory_budget.h"
#include "dedup/pass_meter.h"

namespace dedup {

namespace {

// Shares of the bar by what each phase costs. In memory, on the 5M benchmark list: reading
// 0.02 s, counting 0.5 s, sorting 0.45 s, writing 0.15 s.
constexpr double kReadShare = 0.05, kCountShare = 0.45, kSortShare = 0.35;
// In runs on disk: making the runs (reading, counting, sorting, writing), then merging.
constexpr double kRunsShare = 0.65;
constexpr size_t kTickLines = 4096;

// Takes the distinct lines in order and writes those the mode keeps.
class KeptLines {
public:
    KeptLines(TextOutput& output, DedupMode mode, PassResult& result)
        : output_(output), mode_(mode), result_(result) {}

    void operator()(std::string_view line, uint64_t count) {
        ++result_.distinct;
        // The empty line sorts first and is never written.
        if (line.empty()) return;
        if (mode_ == DedupMode::DropWithOriginal && count > 1) return;
        output_.WriteLine(line);
        ++result_.written;
    }

private:
    TextOutput& output_;
    const DedupMode mode_;
    PassResult& result_;
};

// Whether a pass over size bytes of lines fits the budget in memory: the text, and for each
// line its counting and sorting records.
bool FitsInMemory(uint64_t size, uint64_t lines, uint64_t budget, const Tuning& tuning) {
    return size + static_cast<double>(lines) * tuning.bytesPerLine <= budget;
}

// Sorts the lines in memory; false, having read the file, when it holds too many lines
// for the budget after all.
bool SortInMemory(TextInput& input, LineCollator& collator, uint64_t budget, const Tuning& tuning,
                  PassMeter& meter, KeptLines& kept, PassResult& result) {
    meter.BeginPhase(kReadShare, input.Size());
    const std::optional<FileBuffer> buffer = FileBuffer::ReadWhole(input, meter.Ticker(), budget);
    if (!buffer) return false;  // UTF-16 or UTF-32 text larger than its first piece showed
    const std::string_view text = buffer->Text();
    const size_t lines = EstimateLineCount(text);
    if (!FitsInMemory(text.size(), lines, budget, tuning)) return false;
    meter.BeginPhase(kCountShare, text.size());
    DistinctLines distinct =
        CountDistinctLines(text, meter.Ticker(), tuning.parallelCountBytes, lines);
    meter.BeginPhase(kSortShare, text.size());
    const DistinctLines sorted = SortDistinctLines(text, std::move(distinct), collator,
                                                   meter.Ticker(), tuning.parallelSortLines);
    for (const DistinctLine& line : sorted) result.lines += line.count;

    meter.BeginPhase(1.0, result.lines);
    uint64_t walked = 0;
    constexpr size_t kAhead = 16;  // lines lie scattered over the input: fetch early
    for (size_t k = 0; k < sorted.size(); ++k) {
        if (k + kAhead < sorted.size()) __builtin_prefetch(text.data() + sorted[k + kAhead].offset);
        walked += sorted[k].count;
        if (k % kTickLines == kTickLines - 1) {
            meter.Tick(walked);
            walked = 0;
        }
        kept(sorted[k].In(text), sorted[k].count);
    }
    meter.Tick(walked);
    return true;
}

// The locale's collation for the text's character set: Unicode for marked and wide text
// whatever the locale's own set, else the one the options name, else the locale's.
std::string CollationLocaleFor(const TextInput& input, const std::string& encoding) {
    const std::string locale = UserCollationLocaleName();
    if (input.Encoding() != TextEncoding::Unmarked) return WithUtf8Charset(locale);
    return encoding.empty() ? locale : WithCharset(locale, encoding);
}

}  // namespace

bool IsKnownEncoding(std::string_view encoding) {
    return WideEncodingNamed(encoding) != TextEncoding::Unmarked || IsKnownCharset(encoding);
}

PassResult RunDedupPass(const std::string& inputPath, DedupMode mode, Progress& progress) {
    return RunDedupPass(inputPath, mode, progress, PassOptions{});
}

PassResult RunDedupPass(const std::string& inputPath, DedupMode mode, Progress& progress,
                        const PassOptions& options) {
    // Last out: the memory the pass's arrays leave for one another goes back at its end.
    const struct ReleaseAtEnd {
        ~ReleaseAtEnd() { ReleaseFreedLarge(); }
    } releaseAtEnd;
    const std::string outputPath = OutputFileOnDisk(OutputFileNameFor(inputPath));
    // The input first: a missing or unreadable input is the failure to report, wherever
    // it lies. The output's name must not lead back to it (x.txt a link to x_out.txt).
    InputFile file(inputPath);
    if (IsSameFile(inputPath, outputPath)) throw EFCreateError(messages::OutputIsInput(outputPath));
    OutputFile output(outputPath, inputPath);
    PassMeter meter(progress, file.Size() == 0);
    meter.ThrowIfStopRequested();
    const uint64_t budget = std::max(
        options.memoryBudget != 0 ? options.memoryBudget : DefaultMemoryBudget(), kMinimumBudget);
    TextInput input(file, WideEncodingNamed(options.encoding));
    TextOutput text(output, input.Encoding(), input.HasMark());
    LineCollator collator(CollationLocaleFor(input, options.encoding));

    PassResult result;
    KeptLines kept(text, mode, result);
    // Lines of 16 bytes on average until the file is read and its lines counted.
    const bool inMemory =
        !options.tuning.alwaysExternal &&
        FitsInMemory(input.Size(), input.Size() / 16, budget, options.tuning) &&
        SortInMemory(input, collator, budget, options.tuning, meter, kept, result);
    if (!inMemory) {
        input.Rewind();
        const ExternalSortResult sorted =
            SortExternally(input, ExtractFilePath(outputPath), collator, budget, options.tuning,
                           meter, kRunsShare, kept);
        result.lines = sorted.lines;
        result.external = true;
        result.runs = sorted.runs;
    }
    meter.ThrowIfStopRequested();
    output.Commit();
    meter.Finish();
    return result;
}

}  // namespace dedup
