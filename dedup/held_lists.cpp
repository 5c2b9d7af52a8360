#include "dedup/held_lists.h"

#include <algorithm>
#include <optional>

#include "dedup/encoding/text_input.h"
#include "dedup/external/external_sort.h"
#include "dedup/files/file_buffer.h"
#include "dedup/files/input_file.h"
#include "dedup/files/scratch_file.h"
#include "dedup/line_splitter.h"
#include "dedup/pass_meter.h"
#include "dedup/rules/ruled_lines.h"
#include "dedup/rules/run_file.h"

namespace dedup {

namespace {

// A list's texts sorted in memory, with the text they lie in.
class TextsInMemory : public SortedTexts {
public:
    TextsInMemory(FileBuffer buffer, const ComparisonText* reading, LineCollator& collator,
                  PassMeter& meter, const Tuning& tuning, size_t lineEstimate)
        : buffer_(std::move(buffer)),
          lines_(buffer_.Text(), reading, meter.Ticker(), tuning, lineEstimate) {
        lines_.Sort(RuledLines::Order::Lines, collator, meter.Ticker(), tuning);
    }

    bool Next() override { return ++next_ <= lines_.size(); }
    std::string_view Text() const override { return Current().text; }
    bool Ascii() const override { return Current().ascii; }

private:
    LineGroup Current() const { return lines_[next_ - 1]; }

    FileBuffer buffer_;
    RuledLines lines_;
    size_t next_ = 0;
};

// A list's texts sorted in one run on disk.
class TextsOnDisk : public SortedTexts {
public:
    TextsOnDisk(std::unique_ptr<ScratchFile> file, const RunExtent& run, size_t bufferBytes)
        : file_(std::move(file)),
          reader_(*file_, run.begin, run.end, bufferBytes, /*releaseBehind=*/true) {}

    bool Next() override { return reader_.Next(); }
    std::string_view Text() const override { return reader_.Line(); }
    bool Ascii() const override { return reader_.Ascii(); }

private:
    std::unique_ptr<ScratchFile> file_;
    RunReader reader_;
};

// Passes the stop of the pass's progress on, and nothing of a list's own bar.
class StopOnly : public Progress {
public:
    explicit StopOnly(Progress& pass) : pass_(pass) {}
    void SetMin(int32_t) override {}
    void SetMax(int32_t) override {}
    void SetPosition(int32_t) override {}
    bool StopRequested() override { return pass_.StopRequested(); }

private:
    Progress& pass_;
};

std::unique_ptr<SortedTexts> SortOnDisk(TextInput& input, LineCollator& collator,
                                        const ComparisonText* reading, uint64_t budget,
                                        const Tuning& tuning, const std::string& runsFolder,
                                        PassMeter& meter) {
    const size_t bufferBytes =
        static_cast<size_t>(std::clamp<uint64_t>(budget / 16, 4096, uint64_t{1} << 20));
    auto file = std::make_unique<ScratchFile>(runsFolder);
    RunWriter writer(*file, bufferBytes, tuning.runMarkEvery);
    writer.BeginRun();
    ExternalRules rules;
    rules.withGroups = reading != nullptr;
    rules.reading = reading;
    input.Rewind();
    SortExternally(input, runsFolder, collator, budget, tuning, meter, 0.5, rules,
                   [&writer](const LineGroup& group) { writer.Add(group.text, 1, group.ascii); });
    const RunExtent run = writer.EndRun();
    return std::make_unique<TextsOnDisk>(std::move(file), run, bufferBytes);
}

}  // namespace

HeldLists ReadHeldLists(const PassOptions& options, LineCollator& collator,
                        const ComparisonText* reading, uint64_t budget,
                        const std::string& runsFolder, Progress& progress) {
    HeldLists held;
    if (options.exceptLists.empty() && options.alsoInLists.empty()) return held;
    held.filter = std::make_unique<ListFilter>(collator, options.rules.ignoreCase);
    StopOnly stopOnly(progress);
    const uint64_t inMemoryShare = budget / 2;
    const auto read = [&](const std::string& path) -> std::unique_ptr<SortedTexts> {
        InputFile file(path);
        PassMeter meter(stopOnly, file.Size() == 0);
        TextInput input(file, options.encoding.empty()
                                  ? std::nullopt
                                  : std::optional(WideEncodingNamed(options.encoding)));
        const uint64_t room = inMemoryShare - std::min(held.memoryHeld, inMemoryShare);
        if (!options.tuning.alwaysExternal &&
            RuledLinesBytes(input.Size(), input.Size() / 16, options.tuning, reading != nullptr) <=
                room) {
            if (std::optional<FileBuffer> buffer =
                    FileBuffer::ReadWhole(input, meter.Ticker(), room)) {
                const std::string_view text = buffer->Text();
                const size_t lines = EstimateLineCount(text);
                const double bytes =
                    RuledLinesBytes(text.size(), lines, options.tuning, reading != nullptr);
                if (bytes <= room) {
                    held.memoryHeld += static_cast<uint64_t>(bytes);
                    return std::make_unique<TextsInMemory>(std::move(*buffer), reading, collator,
                                                           meter, options.tuning, lines);
                }
            }
        }
        return SortOnDisk(input, collator, reading, budget, options.tuning, runsFolder, meter);
    };
    for (const std::string& path : options.exceptLists) held.filter->AddExcept(read(path));
    for (const std::string& path : options.alsoInLists) held.filter->AddAlsoIn(read(path));
    return held;
}

}  // namespace dedup
