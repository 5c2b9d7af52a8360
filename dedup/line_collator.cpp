#include "line_collator.h"

#include <langinfo.h>
#include <locale.h>
#include <unicode/ucnv.h>
#include <unicode/ucol.h>
#include <unicode/uset.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <numeric>
#include <vector>

#include "byte_order.h"
#include "exceptions.h"

namespace dedup {

namespace {

// Lines longer than this are collated by their first so many bytes (then by all their
// bytes): ICU counts in 32-bit lengths, and a sort key grows with the line.
constexpr size_t kMaxCollatedBytes = size_t{1} << 26;

bool IsUtf8(std::string_view charset) {
    std::string folded;
    for (char c : charset) {
        if (c != '-' && c != '_')
            folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return folded == "utf8";
}

std::string CharsetOfInstalledLocale(const std::string& name) {
    locale_t locale = newlocale(LC_CTYPE_MASK, name.c_str(), static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0)) return "UTF-8";
    std::string charset = nl_langinfo_l(CODESET, locale);
    freelocale(locale);
    return charset.empty() ? "UTF-8" : charset;
}

}  // namespace

std::string UserCollationLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return "C";
}

CollationLocale ParseLocaleName(std::string_view posixName) {
    const size_t modifier = std::min(posixName.find('@'), posixName.size());
    const std::string_view withoutModifier = posixName.substr(0, modifier);
    const size_t dot = std::min(withoutModifier.find('.'), withoutModifier.size());
    const std::string language(withoutModifier.substr(0, dot));
    std::string charset(dot < withoutModifier.size() ? withoutModifier.substr(dot + 1) : "");

    CollationLocale result;
    const bool posix = language.empty() || language == "C" || language == "POSIX";
    result.icuLocale = posix ? "" : language;
    if (charset.empty())
        charset = posix ? "UTF-8" : CharsetOfInstalledLocale(std::string(posixName));
    result.charset = charset;
    return result;
}

LineCollator::LineCollator(std::string_view posixLocaleName) {
    const CollationLocale locale = ParseLocaleName(posixLocaleName);
    UErrorCode status = U_ZERO_ERROR;
    collator_ = ucol_open(locale.icuLocale.c_str(), &status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        collator_ = ucol_open("", &status);
    }
    if (U_FAILURE(status)) ThrowOutOfResources();
    ucol_setStrength(collator_, UCOL_SECONDARY);
    if (!IsUtf8(locale.charset)) {
        status = U_ZERO_ERROR;
        converter_ = ucnv_open(locale.charset.c_str(), &status);
        if (U_FAILURE(status)) converter_ = nullptr;
    }
    // Checking the fast path costs thousands of sort keys: once per locale and process.
    static std::mutex cacheMutex;
    static std::map<std::string, std::pair<bool, std::array<uint8_t, 128>>> cache;
    std::lock_guard<std::mutex> lock(cacheMutex);
    const std::string key(posixLocaleName);
    if (const auto found = cache.find(key); found != cache.end()) {
        asciiFastPath_ = found->second.first;
        asciiRanks_ = found->second.second;
    } else {
        BuildAsciiFastPath();
        cache[key] = {asciiFastPath_, asciiRanks_};
    }
}

LineCollator::~LineCollator() {
    if (converter_ != nullptr) ucnv_close(converter_);
    if (collator_ != nullptr) ucol_close(collator_);
}

std::unique_ptr<LineCollator> LineCollator::Clone() const {
    std::unique_ptr<LineCollator> copy(new LineCollator());
    UErrorCode status = U_ZERO_ERROR;
    copy->collator_ = ucol_clone(collator_, &status);
    if (U_FAILURE(status)) ThrowOutOfResources();
    if (converter_ != nullptr) {
        copy->converter_ = ucnv_clone(converter_, &status);
        if (U_FAILURE(status)) ThrowOutOfResources();
    }
    copy->asciiRanks_ = asciiRanks_;
    copy->asciiFastPath_ = asciiFastPath_;
    return copy;
}

std::u16string_view LineCollator::Decode(std::string_view line, std::u16string& buffer) {
    line = line.substr(0, std::min(line.size(), kMaxCollatedBytes));
    // Every byte gives at most one UTF-16 unit, except a 4-byte UTF-8 sequence which
    // gives two; size() + 1 units are always enough.
    if (buffer.size() < line.size() + 1) buffer.resize(line.size() + 1);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    if (converter_ == nullptr) {
        u_strFromUTF8WithSub(buffer.data(), static_cast<int32_t>(buffer.size()), &length,
                             line.data(), static_cast<int32_t>(line.size()), 0xFFFD, nullptr,
                             &status);
    } else {
        length = ucnv_toUChars(converter_, buffer.data(), static_cast<int32_t>(buffer.size()),
                               line.data(), static_cast<int32_t>(line.size()), &status);
    }
    if (status == U_BUFFER_OVERFLOW_ERROR || status == U_MEMORY_ALLOCATION_ERROR)
        ThrowOutOfResources();
    if (U_FAILURE(status)) length = 0;
    return {buffer.data(), static_cast<size_t>(length)};
}

int LineCollator::Compare(std::string_view a, std::string_view b) {
    const std::u16string_view first = Decode(a, first_);
    const std::u16string_view second = Decode(b, second_);
    return ucol_strcoll(collator_, first.data(), static_cast<int32_t>(first.size()), second.data(),
                        static_cast<int32_t>(second.size()));
}

int LineCollator::CompareLines(std::string_view a, std::string_view b) {
    const int order = Compare(a, b);
    return order != 0 ? order : CompareBytes(a, b);
}

void LineCollator::AppendSortKey(std::string_view line, std::string& out) {
    const std::u16string_view text = Decode(line, first_);
    if (keyBuffer_.size() < 64) keyBuffer_.resize(64);
    for (;;) {
        const int32_t needed = ucol_getSortKey(
            collator_, text.data(), static_cast<int32_t>(text.size()),
            reinterpret_cast<uint8_t*>(keyBuffer_.data()), static_cast<int32_t>(keyBuffer_.size()));
        if (needed <= 0) ThrowOutOfResources();
        if (static_cast<size_t>(needed) <= keyBuffer_.size()) {
            out.append(keyBuffer_.data(), static_cast<size_t>(needed) - 1);
            return;
        }
        keyBuffer_.resize(static_cast<size_t>(needed) * 2);
    }
}

void LineCollator::BuildAsciiFastPath() {
    asciiFastPath_ = false;
    asciiRanks_.fill(0);

    // Every byte below 0x80 that a line can hold must decode to the same code point.
    std::vector<char> alphabet;
    for (int c = 1; c < 0x80; ++c) {
        if (c == '\r' || c == '\n') continue;
        const char byte = static_cast<char>(c);
        const std::u16string_view decoded = Decode(std::string_view(&byte, 1), first_);
        if (decoded.size() != 1 || decoded[0] != static_cast<char16_t>(c)) return;
        alphabet.push_back(byte);
    }

    // No contraction or prefix rule may be made of ASCII characters alone ("ch", "aa").
    UErrorCode status = U_ZERO_ERROR;
    USet* contractions = uset_openEmpty();
    ucol_getContractionsAndExpansions(collator_, contractions, nullptr, true, &status);
    bool asciiContraction = U_FAILURE(status);
    UChar item[256];
    for (int32_t i = 0, n = uset_getItemCount(contractions); i < n && !asciiContraction; ++i) {
        UChar32 start, end;
        status = U_ZERO_ERROR;
        const int32_t length = uset_getItem(contractions, i, &start, &end, item, 256, &status);
        if (U_FAILURE(status)) {
            asciiContraction = true;
        } else if (length > 0) {
            asciiContraction = std::all_of(item, item + length, [](UChar u) { return u < 0x80; });
        }
    }
    uset_close(contractions);
    if (asciiContraction) return;

    // Dense ranks from ICU's order of the single characters; 0 for ignorable ones.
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

    // Check the ranks against ICU on every string of up to two characters: this catches
    // expansions, context and secondary differences the single characters cannot show.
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
            return;
        }
    }
    asciiFastPath_ = true;
}

}  // namespace dedup
