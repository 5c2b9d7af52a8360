#include "dedup/collation/line_collator.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "dedup/collation/byte_order.h"

// What LineCollator does alike on every platform, on top of its Compare and AppendSortKey.

namespace dedup {

int LineCollator::CompareLines(std::string_view a, std::string_view b) {
    const int order = Compare(a, b);
    return order != 0 ? order : CompareBytes(a, b);
}

std::unique_ptr<const CollationRanks> LineCollator::CoveringAscii(
    std::unique_ptr<const CollationRanks> ranks) const {
    for (int c = 1; c < 0x80 && ranks != nullptr && asciiFastPath_; ++c) {
        const char byte = static_cast<char>(c);
        if (c != '\r' && c != '\n' && !ranks->Covers(std::string_view(&byte, 1))) return nullptr;
    }
    return ranks;
}

bool LineCollator::RankAsciiAlphabet(const std::vector<char>& alphabet) {
    asciiRanks_.fill(0);
    // Dense ranks from the collation's order of the single characters; 0 for ignored ones.
    auto compareChars = [&](char a, char b) {
        return Compare(std::string_view(&a, 1), std::string_view(&b, 1));
    };
    std::vector<char> ordered;
    for (char c : alphabet) {
        if (Compare(std::string_view(&c, 1), std::string_view()) != 0) ordered.push_back(c);
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&](char a, char b) { return compareChars(a, b) < 0; });
    uint8_t rank = 0;
    for (size_t i = 0; i < ordered.size(); ++i) {
        if (i == 0 || compareChars(ordered[i - 1], ordered[i]) != 0) ++rank;
        asciiRanks_[static_cast<unsigned char>(ordered[i])] = rank;
    }

    // Check the ranks against the sort keys on every string of up to two characters: this
    // catches expansions, contractions, context and secondary differences the single
    // characters cannot show.
    std::vector<std::string> samples{std::string()};
    for (char a : alphabet) {
        samples.emplace_back(1, a);
        for (char b : alphabet) samples.push_back(std::string{a, b});
    }
    std::vector<std::string> keys(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) AppendSortKey(samples[i], keys[i]);
    std::vector<size_t> order(samples.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
    auto ranksOf = [&](const std::string& s) {
        std::string ranks;
        for (char c : s) {
            if (const uint8_t r = asciiRanks_[static_cast<unsigned char>(c)])
                ranks += static_cast<char>(r);
        }
        return ranks;
    };
    for (size_t i = 1; i < order.size(); ++i) {
        const int byKey = keys[order[i - 1]].compare(keys[order[i]]);
        const int byRank = ranksOf(samples[order[i - 1]]).compare(ranksOf(samples[order[i]]));
        if ((byKey < 0) != (byRank < 0) || (byKey == 0) != (byRank == 0)) {
            asciiRanks_.fill(0);
            return false;
        }
    }
    return true;
}

}  // namespace dedup
