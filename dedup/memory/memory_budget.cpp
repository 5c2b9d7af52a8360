#include "dedup/memory/memory_budget.h"

#include <algorithm>
#include <cctype>

namespace dedup {

uint64_t BudgetFrom(const MemoryFacts& facts) {
    uint64_t budget = facts.available > 0 ? facts.available / 2 : uint64_t{1} << 30;
    // Half of what a limit leaves: the rest is for the program itself, its threads' stacks
    // and heaps, and the memory that a pass frees but the system has not taken back yet.
    auto fit = [&budget](uint64_t limit, uint64_t used) {
        if (limit == kNoLimit) return;
        budget = std::min(budget, (limit > used ? limit - used : 0) / 2);
    };
    fit(facts.addressSpaceLimit, facts.addressSpaceUsed);
    fit(facts.dataLimit, facts.dataUsed);
    fit(facts.groupLimit, facts.groupUsed);
    return std::max(budget, kMinimumBudget);
}

uint64_t DefaultMemoryBudget() {
    return BudgetFrom(ProbeMemory());
}

bool ParseMemorySize(std::string_view text, uint64_t& bytes) {
    size_t i = 0;
    uint64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        if (value > (kNoLimit - digit) / 10) return false;
        value = value * 10 + digit;
    }
    if (i == 0) return false;
    std::string_view suffix = text.substr(i);
    int shift = 0;
    if (!suffix.empty()) {
        static constexpr std::string_view kUnits = "KMGT";
        const size_t unit = kUnits.find(static_cast<char>(std::toupper(suffix[0])));
        if (unit != std::string_view::npos) {
            shift = 10 * static_cast<int>(unit + 1);
            suffix.remove_prefix(1);
            if (suffix == "iB" || suffix == "ib") suffix = {};
        }
        if (suffix == "B" || suffix == "b") suffix = {};
    }
    if (!suffix.empty() || value == 0) return false;
    if (shift > 0 && value > (kNoLimit >> shift)) return false;
    bytes = value << shift;
    return true;
}

}  // namespace dedup
