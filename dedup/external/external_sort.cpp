#include "dedup/external/external_sort.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "dedup/collation/line_order.h"
#include "dedup/distinct_lines.h"
#include "dedup/exceptions.h"
#include "dedup/external/run_merger.h"
#include "dedup/files/scratch_file.h"
#include "dedup/line_sorter.h"
#include "dedup/line_splitter.h"
#include "dedup/memory/large_allocation.h"
#include "dedup/memory/memory_budget.h"
#include "dedup/parallel_tasks.h"
#include "dedup/rules/ruled_lines.h"
#include "dedup/rules/run_file.h"

namespace dedup {

namespace {

// Weights of the steps of a chunk, per byte of input, by what they cost.
constexpr uint64_t kReadWeight = 1, kCountWeight = 2, kSortWeight = 3, kWriteWeight = 1;
constexpr uint64_t kChunkWeight = kReadWeight + kCountWeight + kSortWeight + kWriteWeight;
constexpr size_t kTickRecords = 4096;
constexpr size_t kReadPiece = size_t{8} << 20;

// A block of AllocateLarge memory that can grow, keeping its content.
class ChunkBuffer {
public:
    explicit ChunkBuffer(size_t capacity) { Grow(capacity); }
    ~ChunkBuffer() { FreeLarge(data_, capacity_); }
    ChunkBuffer(const ChunkBuffer&) = delete;
    ChunkBuffer& operator=(const ChunkBuffer&) = delete;
    char* data() { return data_; }
    size_t capacity() const { return capacity_; }
    void Grow(size_t capacity) {
        char* larger = static_cast<char*>(AllocateLarge(capacity));
        if (larger == nullptr) ThrowOutOfResources();
        if (data_ != nullptr) std::memcpy(larger, data_, capacity_);
        FreeLarge(data_, capacity_);
        data_ = larger;
        capacity_ = capacity;
    }

private:
    char* data_ = nullptr;
    size_t capacity_ = 0;
};

class ExternalSorter {
public:
    ExternalSorter(TextInput& file, const std::string& folder, LineCollator& collator,
                   uint64_t budget, const Tuning& tuning, PassMeter& meter,
                   const ExternalRules& rules)
        : file_(file),
          folder_(folder),
          collator_(collator),
          budget_(std::max(budget, kMinimumBudget)),
          tuning_(tuning),
          meter_(meter),
          rules_(rules),
          ioBuffer_(static_cast<size_t>(std::clamp<uint64_t>(budget_ / 16, 4096, 1u << 20))) {}

    ExternalSortResult Run(double runsShare, const GroupSink& sink) {
        meter_.BeginPhase(runsShare, file_.Size() * kChunkWeight);
        auto runs = std::make_unique<ScratchFile>(folder_);
        std::vector<RunExtent> extents = WriteRuns(*runs);
        // The chunk's buffer and arrays go back before the merge's readers take their share.
        ReleaseFreedLarge();
        ExternalSortResult result{lines_, static_cast<uint32_t>(extents.size())};

        // The readers of a merge share half the budget; 1 MiB each reads the disk at full
        // speed, and smaller ones let more runs merge at once.
        const size_t readBuffer =
            static_cast<size_t>(std::clamp<uint64_t>(budget_ / 256, 4096, uint64_t{1} << 20));
        size_t fanIn = tuning_.maxFanIn != 0 ? tuning_.maxFanIn : budget_ / 2 / readBuffer;
        fanIn = std::max<size_t>(fanIn, 2);
        uint64_t rounds = 1;
        for (size_t left = extents.size(); left > fanIn; left = (left + fanIn - 1) / fanIn)
            ++rounds;
        // Each round of the merge has an equal share of the rest of the bar, measured in the
        // bytes of runs it reads: a later round reads fewer (repeats met in an earlier one
        // are one record there), so one measure for all rounds would leave the bar short.
        const double roundShare = (1.0 - runsShare) / static_cast<double>(rounds);

        LineOrder order(collator_, rules_.byteOrder);
        while (extents.size() > fanIn) {
            meter_.BeginPhase(roundShare, runs->Size());
            auto next = std::make_unique<ScratchFile>(folder_);
            RunWriter writer(*next, ioBuffer_, tuning_.runMarkEvery, rules_.withGroups);
            std::vector<RunExtent> merged;
            for (size_t from = 0; from < extents.size(); from += fanIn) {
                const size_t to = std::min(extents.size(), from + fanIn);
                writer.BeginRun();
                Merge(*runs, {extents.begin() + from, extents.begin() + to}, readBuffer, order,
                      [&writer](const LineGroup& group) { AddGroup(writer, group); });
                merged.push_back(writer.EndRun());
            }
            runs = std::move(next);  // the round's input is gone with its file
            extents = std::move(merged);
        }
        meter_.BeginPhase(1.0, runs->Size());  // the last round: the rest of the bar
        if (runs->Size() < tuning_.parallelMergeBytes || extents.size() < 2 ||
            !MergeInHalves(*runs, extents, readBuffer / 2, order, sink)) {
            Merge(*runs, extents, readBuffer, order, sink);
        }
        return result;
    }

private:
    static void AddGroup(RunWriter& writer, const LineGroup& group) {
        const bool own = group.first.data() != group.text.data();
        writer.Add(group.text, group.count, group.ascii, group.position,
                   own ? group.first.data() : nullptr, group.first.size());
    }

    // Reads the input chunk by chunk and writes each chunk's sorted distinct lines as a run.
    std::vector<RunExtent> WriteRuns(ScratchFile& runs) {
        // The chunk, its counting tables and its sort share the budget with the run
        // writer's buffer (and the decoder's, for UTF-16 or UTF-32 text); the chunk's length
        // follows the density of lines seen so far.
        const uint64_t held = ioBuffer_ + file_.BufferBytes();
        const uint64_t chunkMemory =
            std::max<uint64_t>(budget_ - std::min(held, budget_), budget_ / 2);
        const uint64_t largest =
            std::max(tuning_.minChunkBytes, std::min(tuning_.maxChunkBytes, chunkMemory));
        // Until a chunk has shown how long the lines are, the densest text there can be
        // (a character and its line end): a first chunk of short lines must fit too.
        double bytesPerLine = 2;
        ChunkBuffer buffer(static_cast<size_t>(largest));
        RunWriter writer(runs, ioBuffer_, tuning_.runMarkEvery, rules_.withGroups);
        std::vector<RunExtent> extents;
        size_t filled = 0;
        bool atEnd = false;
        const WorkTick waiting = meter_.Ticker();
        while (!atEnd || filled > 0) {
            // Comparison texts of their own copy the chunk and keep tables of its lines.
            const double perByte =
                rules_.reading == nullptr
                    ? 1 + tuning_.bytesPerLine / bytesPerLine
                    : 2 + (tuning_.bytesPerLine + kFoldingBytesPerLine) / bytesPerLine;
            const size_t target = static_cast<size_t>(std::clamp<uint64_t>(
                static_cast<uint64_t>(chunkMemory / perByte), tuning_.minChunkBytes, largest));
            size_t end = 0;
            for (size_t want = target;;) {
                if (want > buffer.capacity()) buffer.Grow(want);
                while (filled < want && !atEnd) {
                    size_t got = file_.Read(buffer.data() + filled,
                                            std::min(kReadPiece, want - filled), waiting);
                    if (got == 0) atEnd = true;
                    // A NUL ends the text: nothing after it is read.
                    if (const void* nul = std::memchr(buffer.data() + filled, '\0', got)) {
                        got = static_cast<const char*>(nul) - (buffer.data() + filled);
                        atEnd = true;
                    }
                    filled += got;
                    meter_.Tick(got * kReadWeight);
                }
                // UTF-16 or UTF-32 text: its size in UTF-8 is known better as it is read.
                if (!file_.SizeIsExact()) meter_.ResizePhase(file_.Size() * kChunkWeight);
                end = atEnd ? filled : CompleteLinesEnd(buffer.data(), filled);
                if (end > 0 || atEnd) break;
                want = filled * 2;  // one line fills the chunk: take it whole
            }
            if (end > 0) {
                std::string_view text(buffer.data(), end);
                if (rules_.onHeader && !headerTaken_) {
                    // The first line is the header's: the rest of the chunk is sorted.
                    rules_.onHeader(TakeFirstLine(text));
                    headerTaken_ = true;
                    meter_.Tick((end - text.size()) * (kChunkWeight - kReadWeight));
                    textBase_ += end - text.size();
                }
                const size_t lines = EstimateLineCount(text);
                bytesPerLine = std::max(1.0, static_cast<double>(text.size()) / lines);
                writer.BeginRun();
                if (rules_.withGroups) {
                    WriteGroupRun(text, lines, writer);
                } else {
                    WriteRun(text, lines, writer);
                }
                extents.push_back(writer.EndRun());
                textBase_ += text.size();
                std::memmove(buffer.data(), buffer.data() + end, filled - end);
                filled -= end;
            }
        }
        return extents;
    }

    // A run of the chunk's groups with their positions in the whole text.
    void WriteGroupRun(std::string_view text, size_t lines, RunWriter& writer) {
        RuledLines groups(text, rules_.reading, meter_.Ticker(kCountWeight), tuning_, lines);
        for (size_t k = 0; k < groups.KeylessCount(); ++k) {
            LineGroup keyless = groups.Keyless(k);
            keyless.position += textBase_;
            if (rules_.onKeyless) rules_.onKeyless(keyless);
            ++lines_;
        }
        groups.Sort(rules_.byteOrder ? RuledLines::Order::Bytes : RuledLines::Order::Lines,
                    collator_, meter_.Ticker(kSortWeight), tuning_);
        uint64_t ticked = 0;
        for (size_t k = 0; k < groups.size(); ++k) {
            LineGroup group = groups[k];
            group.position += textBase_;
            AddGroup(writer, group);
            lines_ += group.count;
            if (k % kTickRecords == kTickRecords - 1) {
                const uint64_t due = text.size() * (k + 1) / groups.size();
                meter_.Tick((due - ticked) * kWriteWeight);
                ticked = due;
            }
        }
        meter_.Tick((text.size() - ticked) * kWriteWeight);
    }

    void WriteRun(std::string_view text, size_t lines, RunWriter& writer) {
        // Both report memory running out as EOutOfResources themselves.
        const DistinctLines sorted =
            SortDistinctLines(text,
                              CountDistinctLines(text, meter_.Ticker(kCountWeight),
                                                 tuning_.parallelCountBytes, lines),
                              collator_, meter_.Ticker(kSortWeight), tuning_.parallelSortLines);
        uint64_t ticked = 0;
        for (size_t k = 0; k < sorted.size(); ++k) {
            const std::string_view line = sorted[k].In(text);
            writer.Add(line, sorted[k].count, sorted[k].ascii);
            lines_ += sorted[k].count;
            if (k % kTickRecords == kTickRecords - 1) {
                const uint64_t due = text.size() * (k + 1) / sorted.size();
                meter_.Tick((due - ticked) * kWriteWeight);
                ticked = due;
            }
        }
        meter_.Tick((text.size() - ticked) * kWriteWeight);
    }

    // Merges the runs into sink, identical lines as one with their counts added. Gives up
    // (EAbort) when abandon is set: another part of the merge failed.
    void Merge(ScratchFile& file, const std::vector<RunExtent>& extents, size_t readBuffer,
               LineOrder& order, const GroupSink& sink,
               const std::atomic<bool>* abandon = nullptr) {
        RunMerger merger(file, extents, readBuffer, order, rules_.withGroups,
                         rules_.reading != nullptr && rules_.reading->LastOccurrence());
        uint64_t ticked = 0;
        for (size_t emitted = 0; merger.Next(); ++emitted) {
            sink(
                {merger.Line(), merger.First(), merger.Count(), merger.Position(), merger.Ascii()});
            if (emitted % kTickRecords == kTickRecords - 1) {
                if (abandon != nullptr && *abandon) throw EAbort();
                meter_.Tick(merger.Consumed() - ticked);
                ticked = merger.Consumed();
            }
        }
        meter_.Tick(merger.Consumed() - ticked);
    }

    // Merges the runs in two halves, at once when a second thread can be had (either thread
    // may take either half): the lines before a splitter into sink, the rest into a scratch
    // run, which is then handed to sink. Identical lines all fall on one side. False, having done
    // nothing, when no run is long enough to give a splitter.
    bool MergeInHalves(ScratchFile& file, const std::vector<RunExtent>& extents, size_t readBuffer,
                       LineOrder& order, const GroupSink& sink) {
        // The splitter: the line at the middle mark of the longest run.
        const RunExtent* longest = &extents.front();
        for (const RunExtent& extent : extents) {
            if (extent.end - extent.begin > longest->end - longest->begin) longest = &extent;
        }
        if (longest->marks.size() < 2) return false;
        RunReader at(file, longest->marks[longest->marks.size() / 2], longest->end, 4096, false,
                     rules_.withGroups);
        at.Next();
        const std::string splitter(at.Line());
        const bool splitterAscii = at.Ascii();

        std::vector<RunExtent> before, after;
        for (const RunExtent& extent : extents) {
            const uint64_t split = SplitPoint(file, extent, splitter, splitterAscii, order);
            before.push_back({extent.begin, split, {}});
            after.push_back({split, extent.end, {}});
        }
        ScratchFile rest(folder_);
        RunWriter writer(rest, ioBuffer_, tuning_.runMarkEvery, rules_.withGroups);
        writer.BeginRun();
        const std::unique_ptr<LineCollator> collator = collator_.Clone();
        LineOrder restOrder(*collator, rules_.byteOrder);
        std::atomic<bool> failed{false};
        auto guarded = [&failed](const std::function<void()>& merge) {
            return [&failed, merge] {
                try {
                    merge();
                } catch (...) {
                    failed = true;
                    throw;
                }
            };
        };
        RunTasks({guarded([&] {
                      Merge(
                          file, after, readBuffer, restOrder,
                          [&writer](const LineGroup& group) { AddGroup(writer, group); }, &failed);
                  }),
                  guarded([&] { Merge(file, before, readBuffer, order, sink, &failed); })});
        meter_.Tick(0);  // the bar, moved by this thread only, shows the other's ticks too
        const RunExtent restRun = writer.EndRun();
        RunReader restReader(rest, restRun.begin, restRun.end, ioBuffer_, false, rules_.withGroups);
        for (size_t k = 0; restReader.Next(); ++k) {
            sink({restReader.Line(), restReader.First(), restReader.Count(), restReader.Position(),
                  restReader.Ascii()});
            if (k % kTickRecords == kTickRecords - 1) meter_.ThrowIfStopRequested();
        }
        return true;
    }

    // Where in run the lines stop coming before splitter: the start of its first record
    // that is not before it, found among the marks and then record by record.
    uint64_t SplitPoint(ScratchFile& file, const RunExtent& run, std::string_view splitter,
                        bool splitterAscii, LineOrder& order) {
        auto before = [&](RunReader& reader) {
            return order.Compare(reader.Line(), reader.Ascii(), splitter, splitterAscii) < 0;
        };
        size_t low = 0, high = run.marks.size();  // the first mark not before the splitter
        while (low < high) {
            const size_t middle = low + (high - low) / 2;
            RunReader reader(file, run.marks[middle], run.end, 4096, false, rules_.withGroups);
            reader.Next();
            if (before(reader)) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        RunReader reader(file, low == 0 ? run.begin : run.marks[low - 1], run.end, 4096, false,
                         rules_.withGroups);
        while (reader.Next()) {
            if (!before(reader)) return reader.RecordOffset();
        }
        return run.end;
    }

    TextInput& file_;
    const std::string& folder_;
    LineCollator& collator_;
    const uint64_t budget_;
    const Tuning& tuning_;
    PassMeter& meter_;
    const ExternalRules& rules_;
    const size_t ioBuffer_;
    uint64_t lines_ = 0;
    uint64_t textBase_ = 0;  // bytes of text before the chunk being sorted
    bool headerTaken_ = false;
};

}  // namespace

ExternalSortResult SortExternally(TextInput& file, const std::string& folder,
                                  LineCollator& collator, uint64_t budget, const Tuning& tuning,
                                  PassMeter& meter, double runsShare, const ExternalRules& rules,
                                  const GroupSink& sink) {
    return ExternalSorter(file, folder, collator, budget, tuning, meter, rules)
        .Run(runsShare, sink);
}

}  // namespace dedup
