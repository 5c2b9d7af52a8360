#include "dedup/held_lists.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "dedup/encoding/text_input.h"
#include "dedup/exceptions.h"
#include "dedup/external/external_sort.h"
#include "dedup/files/file_buffer.h"
#include "dedup/files/input_file.h"
#include "dedup/files/scratch_file.h"
#include "dedup/line_splitter.h"
#include "dedup/memory/large_allocation.h"
#include "dedup/pass_meter.h"
#include "dedup/rules/ruled_lines.h"
#include "dedup/rules/run_file.h"

namespace dedup {

namespace {

// Passes the stop of the pass's progress on, and nothing of a list's own bar; asks a sort to
// stop, too, once the lists are let go.
class ListProgress : public Progress {
public:
    ListProgress(Progress& pass, const std::atomic<bool>& abandoned)
        : pass_(pass), abandoned_(abandoned) {}
    void SetMin(int32_t) override {}
    void SetMax(int32_t) override {}
    void SetPosition(int32_t) override {}
    bool StopRequested() override { return abandoned_ || pass_.StopRequested(); }

private:
    Progress& pass_;
    const std::atomic<bool>& abandoned_;
};

// A list held in memory, made ready by ListSorting.
class ListInMemory {
public:
    virtual ~ListInMemory() = default;
    // Counts the list's texts, and puts them in order or in a set.
    virtual void Make(const ComparisonText* reading, LineCollator& collator, Progress& progress,
                      const Tuning& tuning) = 0;
};

// A list's texts sorted in memory, with the text they lie in; sorted by ListSorting.
class TextsInMemory : public SortedTexts, public ListInMemory {
public:
    TextsInMemory(FileBuffer buffer, size_t lineEstimate, ListSorting& sorting)
        : buffer_(std::move(buffer)), lineEstimate_(lineEstimate), sorting_(sorting) {}

    // Counts and sorts the list's texts under the collator.
    void Make(const ComparisonText* reading, LineCollator& collator, Progress& progress,
              const Tuning& tuning) override {
        PassMeter meter(progress, buffer_.Text().empty());
        lines_.emplace(buffer_.Text(), reading, meter.Ticker(), tuning, lineEstimate_);
        lines_->Sort(RuledLines::Order::Lines, collator, meter.Ticker(), tuning);
    }

    bool Next() override;
    std::string_view Text() const override { return Current().text; }
    bool Ascii() const override { return Current().ascii; }

private:
    LineGroup Current() const { return (*lines_)[next_ - 1]; }

    FileBuffer buffer_;
    const size_t lineEstimate_;
    ListSorting& sorting_;
    std::optional<RuledLines> lines_;
    size_t next_ = 0;
};

// A list's distinct texts in a set, with the text they lie in; made by ListSorting.
class TextsInSet : public TextsByBytes, public ListInMemory {
public:
    TextsInSet(FileBuffer buffer, size_t lineEstimate, ListSorting& sorting)
        : buffer_(std::move(buffer)), lineEstimate_(lineEstimate), sorting_(sorting) {}

    // Counts the list's texts; no order is needed.
    void Make(const ComparisonText* reading, LineCollator& /*collator*/, Progress& progress,
              const Tuning& tuning) override {
        PassMeter meter(progress, buffer_.Text().empty());
        lines_.emplace(buffer_.Text(), reading, meter.Ticker(), tuning, lineEstimate_);
        const RuledLines& lines = *lines_;
        CatchingOutOfMemory(
            [&] { set_.emplace(lines.size(), [&lines](size_t k) { return lines.Text(k); }); });
    }

    const TextSet& Set() override;

private:
    FileBuffer buffer_;
    const size_t lineEstimate_;
    ListSorting& sorting_;
    std::optional<RuledLines> lines_;
    std::optional<TextSet> set_;
};

}  // namespace

// Counts and sorts the lists held in memory, one after another, on a thread of its own with
// a collator of its own; in turn on the caller's thread where the lists' reading cannot be
// shared with the input's, or no thread can be had.
class ListSorting {
public:
    ListSorting(Progress& pass, const LineCollator& collator, const ComparisonText* reading,
                const Tuning& tuning)
        : progress_(pass, abandoned_),
          collator_(collator.Clone()),
          reading_(reading),
          tuning_(tuning) {}
    ~ListSorting() {
        abandoned_ = true;
        if (thread_.joinable()) thread_.join();
    }

    void Add(ListInMemory& list) { lists_.push_back(&list); }

    void Start() {
        if (lists_.empty()) return;
        if (reading_ == nullptr || reading_->Shareable()) {
            try {
                thread_ = std::thread([this] { SortAll(); });
                return;
            } catch (const std::system_error&) {
            }
        }
        SortAll();
    }

    // Waits for the sorts to end; throws what one threw.
    void Wait() {
        if (thread_.joinable()) thread_.join();
        if (error_) std::rethrow_exception(error_);
    }

private:
    void SortAll() {
        try {
            for (ListInMemory* list : lists_) {
                list->Make(reading_, *collator_, progress_, tuning_);
                ReleaseFreedLarge();  // what its sort left: nothing more is taken for it
            }
        } catch (...) {
            error_ = std::current_exception();
        }
    }

    std::atomic<bool> abandoned_{false};
    ListProgress progress_;
    const std::unique_ptr<LineCollator> collator_;
    const ComparisonText* const reading_;
    const Tuning tuning_;
    std::vector<ListInMemory*> lists_;
    std::thread thread_;
    std::exception_ptr error_;
};

namespace {

const TextSet& TextsInSet::Set() {
    sorting_.Wait();
    return *set_;
}

bool TextsInMemory::Next() {
    if (next_ == 0) sorting_.Wait();
    constexpr size_t kAhead = 16;  // the texts lie scattered over the list
    lines_->Prefetch(next_ + kAhead);
    return ++next_ <= lines_->size();
}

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

HeldLists::HeldLists(const PassOptions& options, LineCollator& collator,
                     const ComparisonText* reading, uint64_t budget, const std::string& runsFolder,
                     Progress& progress) {
    if (options.exceptLists.empty() && options.alsoInLists.empty()) return;
    filter_ = std::make_unique<ListFilter>(collator, options.rules.ignoreCase);
    sorting_ = std::make_unique<ListSorting>(progress, collator, reading, options.tuning);
    const std::atomic<bool> never{false};
    ListProgress stopOnly(progress, never);
    const uint64_t inMemoryShare = budget / 2;
    // Texts told apart by their bytes alone need no order: a list in memory is then a set.
    const bool bySet = !options.rules.ignoreCase;
    const auto read = [&](const std::string& path, bool except) {
        const auto add = [&](auto list) {
            if (except) {
                filter_->AddExcept(std::move(list));
            } else {
                filter_->AddAlsoIn(std::move(list));
            }
        };
        InputFile file(path);
        PassMeter meter(stopOnly, file.Size() == 0);
        TextInput input(file, options.encoding.empty()
                                  ? std::nullopt
                                  : std::optional(WideEncodingNamed(options.encoding)));
        const uint64_t room = inMemoryShare - std::min(memoryHeld_, inMemoryShare);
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
                    memoryHeld_ += static_cast<uint64_t>(bytes);
                    const auto hold = [&](auto list) {
                        sorting_->Add(*list);
                        add(std::move(list));
                    };
                    if (bySet) {
                        hold(std::make_unique<TextsInSet>(std::move(*buffer), lines, *sorting_));
                    } else {
                        hold(std::make_unique<TextsInMemory>(std::move(*buffer), lines, *sorting_));
                    }
                    return;
                }
            }
        }
        add(SortOnDisk(input, collator, reading, budget, options.tuning, runsFolder, meter));
    };
    for (const std::string& path : options.exceptLists) read(path, true);
    for (const std::string& path : options.alsoInLists) read(path, false);
    sorting_->Start();
}

HeldLists::~HeldLists() = default;

void HeldLists::Release() {
    if (sorting_) sorting_->Wait();
    sorting_.reset();
    filter_.reset();
}

}  // namespace dedup
