#include "dedup_pass.h"

#include "output_file.h"
#include "output_naming.h"

namespace dedup {

void RunDedupPass(const std::string& inputPath, DedupMode mode, SortedLineList& lines,
                  Progress& progress) {
    OutputFile output(OutputFileOnDisk(OutputFileNameFor(inputPath)));
    lines.LoadFromFile(inputPath);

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
        const std::string_view line = lines.Distinct(k);
        if (line.empty()) continue;
        if (mode == DedupMode::DropWithOriginal && lines.Occurrences(k) > 1) continue;
        output.Write(line);
        output.Write("\r\n");
    }
    output.Commit();
}

}  // namespace dedup
