#include "dedup/collation/line_collator.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <numeric>
#include <vector>

#include "dedup/collation/byte_order.h"
#include "dedup/collation/line_collator_shared.h"

// What LineCollator does alike on every platform, on top of the platform's decoding,
// collation and sort keys.

namespace dedup {

void LineCollator::JoinLocale(const std::string& key, const std::function<void(Shared&)>& fill) {
    // Checking the fast path costs thousands of sort keys: once per locale and process,
    // under the lock, so that no two threads make one locale's share twice.
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<Shared>> cache;
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::shared_ptr<Shared>& shared = cache[key];
        if (shared == nullptr) {
            shared_ = std::make_shared<Shared>();
            fill(*shared_);
            BuildAsciiFastPath();
            shared_->asciiFastPath = asciiFastPath_;
            shared_->asciiRanks = asciiRanks_;
            shared = shared_;
        }
        shared_ = shared;
    }
    asciiFastPath_ = shared_->asciiFastPath;
    asciiRanks_ = shared_->asciiRanks;
}

std::unique_ptr<LineCollator> LineCollator::Clone() const {
    std::unique_ptr<LineCollator> copy = WithPlatformCopy();
    copy->shared_ = shared_;
    copy->asciiRanks_ = asciiRanks_;
    copy->asciiFastPath_ = asciiFastPath_;
    return copy;
}

const CollationRanks* LineCollator::Ranks() {
    std::lock_guard<std::mutex> lock(shared_->ranksMutex);
    if (!shared_->ranksBuilt) {
        shared_->ranks = CoveringAscii(ReadRanks());
        shared_->ranksBuilt = true;
    }
    return shared_->ranks.get();
}

int LineCollator::Compare(std::string_view a, std::string_view b) {
    if (a.size() > kMaxCollatedBytes || b.size() > kMaxCollatedBytes) return CompareLong(a, b);
    return CompareDecoded(Decode(a, first_), Decode(b, second_));
}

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
