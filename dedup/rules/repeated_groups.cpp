#include "dedup/rules/repeated_groups.h"

#include "dedup/exceptions.h"

namespace dedup {

RepeatedGroups::RepeatedGroups(LineCollator& collator, const ComparisonText* reading,
                               bool ignoreCase)
    : collator_(collator), reading_(reading), ignoreCase_(ignoreCase) {}

bool RepeatedGroups::Key(std::string_view line) {
    std::string_view text = line;
    if (reading_ != nullptr) {
        const std::optional<std::string_view> own = reading_->Of(line, scratch_);
        if (!own) return false;
        text = *own;
    }
    key_.clear();
    if (ignoreCase_) {
        collator_.AppendSortKey(text, key_);
    } else {
        key_.assign(text);
    }
    return true;
}

void RepeatedGroups::Add(std::string_view occurrence) {
    if (!Key(occurrence)) return;
    CatchingOutOfMemory([&] { numbers_.emplace(key_, numbers_.size()); });
}

std::optional<uint64_t> RepeatedGroups::Find(std::string_view line) {
    if (numbers_.empty() || !Key(line)) return std::nullopt;
    const auto found = numbers_.find(key_);
    if (found == numbers_.end()) return std::nullopt;
    return found->second;
}

}  // namespace dedup
