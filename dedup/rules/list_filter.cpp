#include "dedup/rules/list_filter.h"

#include <algorithm>

namespace dedup {

// One list as the groups walk past it: the texts of the collation class at hand (copies),
// and the next text read, which starts the class after it.
class ListFilter::Matcher {
public:
    explicit Matcher(std::unique_ptr<SortedTexts> source) : source_(std::move(source)) {
        ReadAhead();
    }

    std::vector<std::string> classTexts;  // texts the collation cannot tell apart
    bool frontAscii = false;              // the first of them is pure ASCII

    // The texts ahead, if any.
    bool HasAhead() const { return hasAhead_; }
    std::string_view Ahead() const { return source_->Text(); }
    bool AheadAscii() const { return source_->Ascii(); }
    void ReadAhead() { hasAhead_ = source_->Next(); }

private:
    std::unique_ptr<SortedTexts> source_;
    bool hasAhead_ = false;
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
    // Past every class that sorts before text: the groups after it sort after it too.
    while (list.classTexts.empty() ||
           compare_(list.classTexts.front(), list.frontAscii, text, ascii) < 0) {
        list.classTexts.clear();
        if (!list.HasAhead()) return false;
        list.classTexts.emplace_back(list.Ahead());
        list.frontAscii = list.AheadAscii();
        for (list.ReadAhead(); list.HasAhead(); list.ReadAhead()) {
            const std::string& first = list.classTexts.front();
            if (compare_(first, list.frontAscii, list.Ahead(), list.AheadAscii()) != 0) break;
            list.classTexts.emplace_back(list.Ahead());
        }
    }
    if (compare_(list.classTexts.front(), list.frontAscii, text, ascii) != 0) return false;
    return ignoreCase_ ||
           std::find(list.classTexts.begin(), list.classTexts.end(), text) != list.classTexts.end();
}

}  // namespace dedup
