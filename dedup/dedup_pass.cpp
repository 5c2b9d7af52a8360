#include "dedup_pass.h"

#include "exceptions.h"
#include "output_file.h"
#include "output_naming.h"
#include "sorted_line_list.h"

namespace dedup {

namespace {
void ThrowIfStopRequested(Progress& progress) {
    if (progress.StopRequested()) throw EAbort();
}
}  // namespace

PassResult RunDedupPass(const std::string& inputPath, DedupMode mode, Progress& progress) {
    OutputFile output(OutputFileOnDisk(OutputFileNameFor(inputPath)));
    ThrowIfStopRequested(progress);
    SortedLineList lines;
    lines.LoadFromFile(inputPath);
    ThrowIfStopRequested(progress);
    PassResult result;
    result.lines = lines.Count();
    result.distinct = lines.DistinctCount();

    const ProgressScale scale(lines.Count());
    progress.SetMin(0);
    progress.SetMax(scale(lines.Count()));

    // Identical lines stand together as one run; the empty line sorts first and is
    // never written.
    uint64_t position = 0;
    constexpr size_t kAhead = 16;  // lines lie scattered over the input: fetch early
    for (size_t k = 0; k < lines.DistinctCount(); ++k) {
        if (k + kAhead < lines.DistinctCount())
            __builtin_prefetch(lines.Distinct(k + kAhead).data());
        position += lines.Occurrences(k);
        progress.SetPosition(scale(position));
        if (k % 4096 == 0) ThrowIfStopRequested(progress);
        const std::string_view line = lines.Distinct(k);
        if (line.empty()) continue;
        if (mode == DedupMode::DropWithOriginal && lines.Occurrences(k) > 1) continue;
        output.Write(line);
        output.Write("\r\n");
        ++result.written;
    }
    ThrowIfStopRequested(progress);
    output.Commit();
    return result;
}

}  // namespace dedup
