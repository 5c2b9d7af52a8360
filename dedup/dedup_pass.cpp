#include "dedup/dedup_pass.h"

#include <new>

#include "dedup/all_occurrences.h"
#include "dedup/collation/line_collator.h"
#include "dedup/collation/ranks_in_advance.h"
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
#include "dedup/files/scratch_file.h"
#include "dedup/gathered_lines.h"
#include "dedup/held_lists.h"
#include "dedup/line_sorter.h"
#include "dedup/line_splitter.h"
#include "dedup/memory/large_allocation.h"
#include "dedup/memory/memory_budget.h"
#include "dedup/pass_meter.h"
#include "dedup/rules/group_chain.h"
#include "dedup/rules/kept_lines.h"
#include "dedup/rules/ruled_lines.h"

namespace dedup {

namespace {

// Shares of the bar by what each phase costs. In memory, on the 5M benchmark list: reading
// 0.02 s, counting 0.5 s, sorting 0.45 s, writing 0.15 s.
constexpr double kReadShare = 0.05, kCountShare = 0.45, kSortShare = 0.35;
// In runs on disk: making the runs (reading, counting, sorting, writing), then merging.
constexpr double kRunsShare = 0.65;
// Writing every occurrence of the repeated lines: the input read again, and the lines
// written, mostly in their groups' order.
constexpr double kAllOccurrencesShare = 0.15;
constexpr size_t kTickLines = 4096;

// What the rules ask of a pass beyond its mode and count.
struct PassRules {
    const LineRules& rules;
    // Comparison texts of the lines' own, or the last occurrence kept; null when neither.
    const ComparisonText* reading;
    ListFilter* lists;  // the lists held against the input; null without
    // Only the lines themselves and their counts matter: the pass as it always was.
    // Lists held against the input meet the plain pass's lines as they come, in line order.
    bool Plain() const { return !rules.keepOrder && !rules.ignoreCase && reading == nullptr; }
    // Groups go by position straight from the count, without the collation; lists met in
    // line order (sorted ones) leave it to the order of first occurrences.
    bool ByPosition() const {
        return rules.keepOrder && !rules.ignoreCase && (lists == nullptr || lists->InAnyOrder());
    }
};

// Whether a pass over size bytes of lines fits the budget in memory: the lines counted and
// sorted (RuledLinesBytes), and the order of first occurrences after a sort in line order
// its quarter.
bool FitsInMemory(uint64_t size, uint64_t lines, uint64_t budget, const Tuning& tuning,
                  const PassRules& rules) {
    double held = RuledLinesBytes(size, lines, tuning, rules.reading != nullptr);
    if (rules.rules.keepOrder && !rules.ByPosition()) held += budget / 4;
    return held <= budget;
}

// Hands a plain pass's line to kept, unless the lists hold it back (it then counts as a
// distinct line, never written).
void KeepPlain(std::string_view line, uint64_t count, bool ascii, ListFilter* lists,
               KeptLines& kept) {
    if (lists != nullptr && !line.empty() && !lists->Passes(line, ascii)) {
        kept({}, count);
    } else {
        kept(line, count);
    }
}

// Walks the distinct lines in line order into kept, the bar following their occurrences.
// heldBack, when not empty, says of each line whether the lists hold it back; gathered,
// when not null, holds the lines in that order.
void WritePlain(std::string_view text, const DistinctLines& sorted, ListFilter* lists,
                const std::vector<uint8_t>& heldBack, const GatheredLines* gathered,
                PassMeter& meter, KeptLines& kept) {
    uint64_t walked = 0;
    constexpr size_t kAhead = 16;  // lines lie scattered over the input: fetch early
    const auto line = [&](size_t k) { return gathered ? (*gathered)[k] : sorted[k].In(text); };
    for (size_t k = 0; k < sorted.size(); ++k) {
        if (k + kAhead < sorted.size()) {
            if (gathered != nullptr) {
                gathered->Prefetch(k + kAhead);
            } else {
                __builtin_prefetch(text.data() + sorted[k + kAhead].offset);
            }
        }
        walked += sorted[k].count;
        if (k % kTickLines == kTickLines - 1) {
            meter.Tick(walked);
            walked = 0;
        }
        if (!heldBack.empty()) {
            kept(heldBack[k] != 0 ? std::string_view() : line(k), sorted[k].count);
        } else {
            KeepPlain(line(k), sorted[k].count, sorted[k].ascii != 0, lists, kept);
        }
    }
    meter.Tick(walked);
}

// Walks the groups into chain, the bar following their lines. The lines without a key go
// first, or, when the groups come by position, each where it stands among them.
void WriteGroups(const RuledLines& groups, bool byPosition, PassMeter& meter, GroupChain& chain) {
    size_t keyless = 0;
    const auto keylessBefore = [&](uint64_t position) {
        for (; keyless < groups.KeylessCount() && groups.Keyless(keyless).position < position;
             ++keyless) {
            chain.Keyless(groups.Keyless(keyless));
        }
    };
    if (!byPosition) keylessBefore(UINT64_MAX);
    uint64_t walked = 0;
    constexpr size_t kAhead = 16;
    for (size_t k = 0; k < groups.size(); ++k) {
        groups.Prefetch(k + kAhead);
        const LineGroup group = groups[k];
        walked += group.count;
        if (k % kTickLines == kTickLines - 1) {
            meter.Tick(walked);
            walked = 0;
        }
        keylessBefore(group.position);
        chain(group, groups.NeighbourOf(k));
    }
    keylessBefore(UINT64_MAX);
    meter.Tick(walked);
}

// What the steps of one pass share.
struct PassState {
    LineCollator& collator;
    const uint64_t budget;
    const Tuning& tuning;
    const PassRules& rules;
    const std::string& runsFolder;  // sorted runs go there
    PassMeter& meter;
    KeptLines& kept;
    PassResult& result;

    // The order of first occurrences holds what it can of a quarter of the budget, its
    // runs written and read through buffers of this size.
    uint64_t PositionsMemory() const { return budget / 4; }
    size_t RunBuffer() const {
        return static_cast<size_t>(std::clamp<uint64_t>(budget / 16, 4096, 1u << 20));
    }
};

// Counts and sorts the lines of text as the pass always has, and writes them.
void PlainPassInMemory(std::string_view text, size_t lines, PassState& pass) {
    DistinctLines distinct =
        CountDistinctLines(text, pass.meter.Ticker(), pass.tuning.parallelCountBytes, lines);
    pass.meter.BeginPhase(kSortShare, text.size());
    const DistinctLines sorted =
        SortDistinctLines(text, std::move(distinct), pass.collator, pass.meter.Ticker(),
                          pass.tuning.parallelSortLines);
    for (const DistinctLine& line : sorted) pass.result.lines += line.count;
    // The lines copied in their order where the count's and the sort's freed arrays hold
    // the copy.
    std::optional<GatheredLines> gathered;
    uint64_t bytes = 0;
    for (const DistinctLine& line : sorted) bytes += line.Length();
    if (GatheredLines::BytesFor(sorted.size(), bytes) + sorted.size() * sizeof(DistinctLine) <=
        pass.result.lines * pass.tuning.bytesPerLine) {
        try {
            gathered.emplace(
                sorted.size(), bytes, [&](size_t k) { return sorted[k].In(text); },
                sorted.size() >= pass.tuning.parallelSortLines);
        } catch (const std::bad_alloc&) {
            gathered.reset();  // where memory runs out, written from where they stand
        }
    }
    // What the count and the sort left, and the copy did not take, goes back before
    // anything else is taken.
    ReleaseFreedLarge();
    // Lists that are sets are asked about every line at once, on the cores; where memory
    // runs out, one line after another as they are written.
    std::vector<uint8_t> heldBack;
    if (pass.rules.lists != nullptr && pass.rules.lists->InAnyOrder()) {
        pass.rules.lists->MakeReady();  // what a list's making threw, thrown here
        try {
            heldBack = pass.rules.lists->HeldBack(
                sorted.size(),
                [&](size_t k) { return gathered ? (*gathered)[k] : sorted[k].In(text); },
                sorted.size() >= pass.tuning.parallelSortLines);
        } catch (const std::bad_alloc&) {
            heldBack.clear();
        }
    }
    pass.meter.BeginPhase(1.0, pass.result.lines);
    WritePlain(text, sorted, pass.rules.lists, heldBack, gathered ? &*gathered : nullptr,
               pass.meter, pass.kept);
    pass.kept.Finish();
}

// Counts and orders the groups of text under the rules, and writes them.
void RuledPassInMemory(std::string_view text, size_t lines, PassState& pass) {
    GroupChain chain(pass.kept, pass.collator, pass.rules.rules, pass.rules.lists,
                     pass.rules.ByPosition() ? GroupChain::Arrival::ByPosition
                                             : GroupChain::Arrival::InLineOrder,
                     true, pass.runsFolder, pass.PositionsMemory(), pass.RunBuffer());
    RuledLines groups(text, pass.rules.reading, pass.meter.Ticker(), pass.tuning, lines);
    pass.result.lines += groups.KeylessCount();
    pass.meter.BeginPhase(kSortShare, text.size());
    const bool byPosition = pass.rules.ByPosition();
    if (byPosition) {
        groups.Sort(RuledLines::Order::Positions, pass.collator, pass.meter.Ticker(), pass.tuning);
    } else {
        groups.Sort(RuledLines::Order::Lines, pass.collator, pass.meter.Ticker(), pass.tuning);
        groups.GatherOccurrences(pass.tuning);
    }
    // What the count and the sort left, and the copy did not take, goes back before
    // anything else is taken.
    ReleaseFreedLarge();
    if (!byPosition && chain.TellsNeighbours()) groups.MarkTies(pass.collator, pass.tuning);
    for (size_t k = 0; k < groups.size(); ++k) pass.result.lines += groups.Count(k);
    pass.meter.BeginPhase(1.0, pass.result.lines);
    WriteGroups(groups, byPosition, pass.meter, chain);
    // While the groups' views hold: the chain may keep some until its end.
    chain.Finish([&pass] { pass.meter.ThrowIfStopRequested(); });
}

// Sorts the lines in memory; false, having read the file, when it holds too many lines
// for the budget after all.
bool SortInMemory(TextInput& input, PassState& pass) {
    pass.meter.BeginPhase(kReadShare, input.Size());
    const std::optional<FileBuffer> buffer =
        FileBuffer::ReadWhole(input, pass.meter.Ticker(), pass.budget);
    if (!buffer) return false;  // UTF-16 or UTF-32 text larger than its first piece showed
    std::string_view text = buffer->Text();
    const size_t lines = EstimateLineCount(text);
    if (!FitsInMemory(text.size(), lines, pass.budget, pass.tuning, pass.rules)) return false;
    if (pass.rules.rules.header) {
        text = TextBeforeNul(text);
        if (!text.empty()) pass.kept.SetHeader(TakeFirstLine(text));  // an empty text has no line
    }
    pass.meter.BeginPhase(kCountShare, text.size());
    if (pass.rules.Plain()) {
        PlainPassInMemory(text, lines, pass);
    } else {
        RuledPassInMemory(text, lines, pass);
    }
    return true;
}

// Sorts the lines in runs on disk, from the start of the input.
void SortOnDisk(TextInput& input, PassState& pass) {
    input.Rewind();
    ExternalRules external;
    external.withGroups = !pass.rules.Plain();
    external.reading = pass.rules.reading;
    // Groups that only their positions order merge by their bytes, without the collation.
    external.byteOrder = pass.rules.ByPosition();
    if (pass.rules.rules.header)
        external.onHeader = [&pass](std::string_view header) { pass.kept.SetHeader(header); };
    GroupChain chain(
        pass.kept, pass.collator, pass.rules.rules, pass.rules.lists,
        external.byteOrder ? GroupChain::Arrival::Unordered : GroupChain::Arrival::InLineOrder,
        false, pass.runsFolder, pass.PositionsMemory(), pass.RunBuffer());
    external.onKeyless = [&chain](const LineGroup& line) { chain.Keyless(line); };
    const bool plain = pass.rules.Plain();
    const ExternalSortResult sorted = SortExternally(
        input, pass.runsFolder, pass.collator, pass.budget, pass.tuning, pass.meter, kRunsShare,
        external, [&](const LineGroup& group) {
            if (plain) {
                KeepPlain(group.text, group.count, group.ascii, pass.rules.lists, pass.kept);
            } else {
                chain(group);
            }
        });
    chain.Finish([&pass] { pass.meter.ThrowIfStopRequested(); });
    pass.result.lines = sorted.lines;
    pass.result.external = true;
    pass.result.runs = sorted.runs;
}

// How the rules read the input's lines and the lists' lines: with spacing folded, by a key
// field, the last occurrence kept. A list's line without the key field is read by its
// first: a list of one column holds keys alone.
class LineReadings {
public:
    LineReadings(const LineRules& rules, LineCollator& collator) {
        if (rules.ignoreSpacing) spacing_.emplace(collator);
        const SpacingFolder* const folder = spacing_ ? &*spacing_ : nullptr;
        if (folder != nullptr || rules.keyField != 0 || rules.keepLast)
            input_.emplace(folder, rules.keyField, rules.keyDelimiter, rules.keepLast);
        if (folder != nullptr || rules.keyField != 0) {
            lists_.emplace(folder, rules.keyField, rules.keyDelimiter, false,
                           ComparisonText::Keyless::ByFirstField);
        }
    }
    LineReadings(const LineReadings&) = delete;
    LineReadings& operator=(const LineReadings&) = delete;

    // Null where the lines are read as they stand, the first occurrence kept.
    const ComparisonText* Input() const { return input_ ? &*input_ : nullptr; }
    const ComparisonText* Lists() const { return lists_ ? &*lists_ : nullptr; }

private:
    std::optional<SpacingFolder> spacing_;
    std::optional<ComparisonText> input_, lists_;
};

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
    const std::string outputPath = options.outputPath.empty()
                                       ? OutputFileOnDisk(OutputFileNameFor(inputPath))
                                       : options.outputPath;
    // The input first: a missing or unreadable input is the failure to report, wherever
    // it lies. The output's own name must not lead back to it (x.txt a link to x_out.txt);
    // one named by the caller may (the input is then replaced by the complete output).
    InputFile file(inputPath);
    if (options.outputPath.empty() && IsSameFile(inputPath, outputPath))
        throw EFCreateError(messages::OutputIsInput(outputPath));
    OutputFile output(outputPath, inputPath);
    // A folder named for the runs that cannot take one fails now, not after the reading.
    const std::string temporaryFolder = FolderPath(options.temporaryFolder);
    if (!temporaryFolder.empty()) ScratchFile probe(temporaryFolder);
    PassMeter meter(progress, file.Size() == 0);
    if (mode == DedupMode::AllRepeated) meter.ReserveTail(kAllOccurrencesShare);
    meter.ThrowIfStopRequested();
    uint64_t budget = std::max(
        options.memoryBudget != 0 ? options.memoryBudget : DefaultMemoryBudget(), kMinimumBudget);
    // A file without a mark is in the encoding named, else as its first bytes show.
    TextInput input(file, options.encoding.empty()
                              ? std::nullopt
                              : std::optional(WideEncodingNamed(options.encoding)));
    // Lines are written once the input is read: its own line end is known by then.
    TextOutput text(output, input.Encoding(), input.HasMark(),
                    [&input, lineEnd = options.lineEnd]() -> std::string_view {
                        if (lineEnd == LineEnd::Lf) return "\n";
                        if (lineEnd == LineEnd::CrLf) return "\r\n";
                        const std::string_view own = input.FirstLineEnd();
                        return own.empty() ? SystemLineEnd() : own;
                    });
    LineCollator collator(CollationLocaleFor(input, options.encoding));
    // The sort of all but a small text reads ranks: on Windows every line, elsewhere the
    // lines beyond ASCII.
    const RanksInAdvance ranksAhead(collator, input.Size() >= options.tuning.parallelCountBytes);
    const LineRules& lineRules = options.rules;
    const LineReadings readings(lineRules, collator);
    const std::string runsFolder =
        temporaryFolder.empty() ? ExtractFilePath(outputPath) : temporaryFolder;
    HeldLists lists(options, collator, readings.Lists(), budget, runsFolder, progress);
    const PassRules rules{lineRules, readings.Input(), lists.Filter()};
    budget = std::max(budget - std::min(budget, lists.MemoryHeld()), kMinimumBudget);

    PassResult result;
    std::optional<RepeatedGroups> repeated;
    if (mode == DedupMode::AllRepeated)
        repeated.emplace(collator, readings.Input(), lineRules.ignoreCase);
    KeptLines kept(text, mode, options.rules.count, result, repeated ? &*repeated : nullptr);
    PassState pass{collator, budget, options.tuning, rules, runsFolder, meter, kept, result};
    // Lines of 16 bytes on average until the file is read and its lines counted.
    const bool inMemory =
        !options.tuning.alwaysExternal &&
        FitsInMemory(input.Size(), input.Size() / 16, budget, options.tuning, rules) &&
        SortInMemory(input, pass);
    if (!inMemory) SortOnDisk(input, pass);
    if (repeated) {
        meter.BeginTail(input.Size());
        const OccurrenceWalk walk{lineRules.header, lineRules.keepOrder, runsFolder,
                                  pass.PositionsMemory(), pass.RunBuffer()};
        WriteAllOccurrences(input, walk, *repeated, text, meter, result);
    }
    meter.ThrowIfStopRequested();
    result.nulAt = input.NulAt();
    result.bytesAfterNul = input.FileBytesAfterNul();
    // Replacing the input by the lines before its NUL would lose the rest of the file.
    if (result.nulAt && IsSameFile(inputPath, outputPath)) {
        throw EFCreateError(
            messages::OutputWouldCutInput(outputPath, *result.nulAt, result.bytesAfterNul));
    }
    // Read whole, the input and the lists: an output named as one of them may now replace it.
    lists.Release();
    file.Close();
    output.Commit();
    result.outputPath = outputPath;
    meter.Finish();
    return result;
}

}  // namespace dedup
