#include "dedup/rules/list_filter.h"

#include <algorithm>

#include "dedup/line_hash.h"
#include "dedup/parallel_tasks.h"

namespace dedup {

// One list as the groups walk past it: the texts of the collation class at hand, one after
// another in one buffer, and the next text read, which starts the class after it.
class ListFilter::Matcher {
public:
    // The source is first read when a group first meets it: a list may still be sorting.
    explicit Matcher(std::unique_ptr<SortedTexts> source) : source_(std::move(source)) {}
    // A set's making may still be going on, too.
    explicit Matcher(std::unique_ptr<TextsByBytes> set) : setSource_(std::move(set)) {}

    bool BySet() const { return setSource_ != nullptr; }
    const TextSet& Set() {
        if (set_ == nullptr) set_ = &setSource_->Set();
        return *set_;
    }
    // Once Set has been asked for.
    bool SetHolds(std::string_view text, uint64_t hash) const { return set_->Holds(text, hash); }
    void Prefetch(uint64_t hash) const { set_->Prefetch(hash); }

    bool HasClass() const { return !ends_.empty(); }
    std::string_view Front() const { return std::string_view(bytes_).substr(0, ends_.front()); }
    bool FrontAscii() const { return frontAscii_; }
    bool Holds(std::string_view text) const {
        for (size_t k = 0, begin = 0; k < ends_.size(); begin = ends_[k++]) {
            if (std::string_view(bytes_).substr(begin, ends_[k] - begin) == text) return true;
        }
        return false;
    }
    void ClearClass() {
        bytes_.clear();
        ends_.clear();
    }
    void AddToClass(std::string_view text, bool ascii) {
        if (ends_.empty()) frontAscii_ = ascii;
        bytes_.append(text);
        ends_.push_back(bytes_.size());
    }

    // The text ahead, if any.
    bool HasAhead() {
        if (!started_) {
            started_ = true;
            ReadAhead();
        }
        return hasAhead_;
    }
    std::string_view Ahead() const { return source_->Text(); }
    bool AheadAscii() const { return source_->Ascii(); }
    void ReadAhead() { hasAhead_ = source_->Next(); }

private:
    std::unique_ptr<SortedTexts> source_;
    std::unique_ptr<TextsByBytes> setSource_;
    const TextSet* set_ = nullptr;
    bool started_ = false;
    bool hasAhead_ = false;
    std::string bytes_;
    std::vector<size_t> ends_;  // where each text of the class ends in bytes_
    bool frontAscii_ = false;
};

ListFilter::ListFilter(LineCollator& collator, bool ignoreCase)
    : compare_(collator), ignoreCase_(ignoreCase) {}

ListFilter::~ListFilter() = default;

void ListFilter::AddExcept(std::unique_ptr<SortedTexts> list) {
    except_.push_back(std::make_unique<Matcher>(std::move(list)));
}

void ListFilter::AddAlsoIn(std::unique_ptr<SortedTexts> list) {
    alsoIn_.push_back(std::make_unique<Matcher>(std::move(list)));
}

void ListFilter::AddExcept(std::unique_ptr<TextsByBytes> list) {
    except_.push_back(std::make_unique<Matcher>(std::move(list)));
}

void ListFilter::AddAlsoIn(std::unique_ptr<TextsByBytes> list) {
    alsoIn_.push_back(std::make_unique<Matcher>(std::move(list)));
}

bool ListFilter::InAnyOrder() const {
    const auto bySet = [](const std::unique_ptr<Matcher>& list) { return list->BySet(); };
    return std::all_of(except_.begin(), except_.end(), bySet) &&
           std::all_of(alsoIn_.begin(), alsoIn_.end(), bySet);
}

void ListFilter::MakeReady() {
    for (const auto& list : except_) list->Set();
    for (const auto& list : alsoIn_) list->Set();
}

bool ListFilter::PassesByBytes(std::string_view text, uint64_t hash) const {
    for (const auto& list : except_) {
        if (list->SetHolds(text, hash)) return false;
    }
    for (const auto& list : alsoIn_) {
        if (!list->SetHolds(text, hash)) return false;
    }
    return true;
}

std::vector<uint8_t> ListFilter::HeldBack(size_t count,
                                          const std::function<std::string_view(size_t)>& text,
                                          bool parallel) {
    MakeReady();
    std::vector<uint8_t> held(count);
    // Many shares, each walked with the sets' places asked for a few texts ahead (each text
    // hashed once, kAhead texts before it is looked up): the texts lie scattered over the
    // input and the sets over their memory.
    constexpr size_t kAhead = 8;
    RunOverRanges(count, parallel ? 4 * Cores() : 1, parallel,
                  [&](size_t, size_t begin, size_t end) {
                      uint64_t hashes[kAhead];
                      const auto hashAhead = [&](size_t k) {
                          const uint64_t hash = HashLine(text(k));
                          for (const auto& list : except_) list->Prefetch(hash);
                          for (const auto& list : alsoIn_) list->Prefetch(hash);
                          hashes[k % kAhead] = hash;
                      };
                      for (size_t k = begin; k < std::min(end, begin + kAhead); ++k) hashAhead(k);
                      for (size_t k = begin; k < end; ++k) {
                          const uint64_t hash = hashes[k % kAhead];
                          if (k + kAhead < end) hashAhead(k + kAhead);
                          const std::string_view line = text(k);
                          held[k] = !line.empty() && !PassesByBytes(line, hash);
                      }
                  });
    return held;
}

bool ListFilter::Passes(std::string_view text, bool ascii) {
    for (const auto& list : except_) {
        if (Contains(*list, text, ascii)) return false;
    }
    for (const auto& list : alsoIn_) {
        if (!Contains(*list, text, ascii)) return false;
    }
    return true;
}

bool ListFilter::Contains(Matcher& list, std::string_view text, bool ascii) {
    if (list.BySet()) return list.Set().Holds(text);
    for (;;) {
        if (!list.HasClass()) {
            // The next class: the text ahead and those after it the collation cannot tell
            // from it.
            if (!list.HasAhead()) return false;
            list.AddToClass(list.Ahead(), list.AheadAscii());
            for (list.ReadAhead(); list.HasAhead(); list.ReadAhead()) {
                if (compare_(list.Front(), list.FrontAscii(), list.Ahead(), list.AheadAscii()) != 0)
                    break;
                list.AddToClass(list.Ahead(), list.AheadAscii());
            }
        }
        const int order = compare_(list.Front(), list.FrontAscii(), text, ascii);
        if (order > 0) return false;  // kept for the groups after text
        if (order == 0) return ignoreCase_ || list.Holds(text);
        list.ClearClass();  // the groups after text sort after this class too
    }
}

}  // namespace dedup
