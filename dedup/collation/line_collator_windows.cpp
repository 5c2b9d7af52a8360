#include <windows.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "dedup/collation/collation_locale.h"
#include "dedup/collation/collation_ranks_windows.h"
#include "dedup/collation/line_collator.h"
#include "dedup/collation/line_collator_shared.h"
#include "dedup/exceptions.h"

// The system's own collation, as its sorted list box orders: CompareStringEx and
// LCMapStringEx sort keys in the locale, letter case ignored (NORM_IGNORECASE). Lines of
// characters that the system weighs one by one go by a rank table read from its sort keys
// (collation_ranks_windows.h); the rest by the keys themselves.

namespace dedup {

struct LineCollator::Platform {
    std::wstring locale;  // "" for the invariant locale
};

namespace {

constexpr DWORD kFlags = NORM_IGNORECASE;

const wchar_t* LocaleOf(const std::wstring& name) {
    return name.empty() ? LOCALE_NAME_INVARIANT : name.c_str();
}

// The system counts in int lengths.
constexpr size_t kLongest = size_t{INT_MAX} - 1;

int CheckedLength(size_t length) {
    return static_cast<int>(std::min(length, kLongest));
}

// The system's collation fails on what it refuses (flags, parameters, a buffer too small),
// not for want of memory: the message names the call and its error code.
[[noreturn]] void ThrowCollationError(const char* call) {
    throw ECollationError(messages::CannotSortLines(call, GetLastError()));
}

// The system refuses a null text even when its length is 0.
const wchar_t* TextOf(std::u16string_view text) {
    return text.empty() ? L"" : reinterpret_cast<const wchar_t*>(text.data());
}

}  // namespace

LineCollator::LineCollator(std::string_view localeName) : platform_(new Platform) {
    const std::string name = ParseLocaleName(localeName).collationName;
    platform_->locale.assign(name.begin(), name.end());  // ASCII: "ru-RU"
    if (!platform_->locale.empty() &&
        !IsValidLocaleName(platform_->locale.c_str())) {  // unknown: the invariant order
        platform_->locale.clear();
    }

    JoinLocale(std::string(platform_->locale.begin(), platform_->locale.end()), [](Shared&) {});
}

LineCollator::~LineCollator() = default;

std::unique_ptr<LineCollator> LineCollator::WithPlatformCopy() const {
    std::unique_ptr<LineCollator> copy(new LineCollator());
    copy->platform_ = std::make_unique<Platform>(*platform_);
    return copy;
}

std::unique_ptr<const CollationRanks> LineCollator::ReadRanks() {
    return ReadCollationRanks(LocaleOf(platform_->locale), kFlags);
}

std::u16string_view LineCollator::Decode(std::string_view line, std::u16string& buffer,
                                         size_t limit) {
    line = line.substr(0, std::min(line.size(), limit));
    if (line.empty()) return {};
    if (buffer.size() < line.size()) buffer.resize(line.size());
    const int size = static_cast<int>(line.size());
    auto* out = reinterpret_cast<wchar_t*>(buffer.data());
    // A line that is valid UTF-8 reads as UTF-8 (what today's editors save); any other in
    // the system's ANSI code page, where every byte is a character.
    int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, line.data(), size, out, size);
    if (length == 0) length = MultiByteToWideChar(CP_ACP, 0, line.data(), size, out, size);
    return {buffer.data(), static_cast<size_t>(length)};
}

// Lines read as UTF-8 or in the ANSI code page, where every byte is a character.
bool LineCollator::ReadsMultiByte() const {
    return false;
}

std::optional<std::u16string_view> LineCollator::DecodedWithOffsets(std::string_view,
                                                                    std::vector<int32_t>&) {
    return std::nullopt;
}

int LineCollator::CompareDecoded(std::u16string_view a, std::u16string_view b) {
    const int order =
        CompareStringEx(LocaleOf(platform_->locale), kFlags, TextOf(a), CheckedLength(a.size()),
                        TextOf(b), CheckedLength(b.size()), nullptr, nullptr, 0);
    if (order == 0) ThrowCollationError("CompareStringEx");
    return order - CSTR_EQUAL;
}

// The system reads lines of any length it can count, whole.
int LineCollator::CompareLong(std::string_view a, std::string_view b) {
    return CompareDecoded(Decode(a, first_, kLongest), Decode(b, second_, kLongest));
}

void LineCollator::AppendSortKey(std::string_view line, std::string& out) {
    const std::u16string_view text = Decode(line, first_);
    const auto* source = reinterpret_cast<const wchar_t*>(text.data());
    const int length = CheckedLength(text.size());
    const wchar_t* locale = LocaleOf(platform_->locale);
    int needed = 1;  // the key of the empty text is its terminating zero
    if (length > 0) {
        needed = LCMapStringEx(locale, LCMAP_SORTKEY | kFlags, source, length, nullptr, 0, nullptr,
                               nullptr, 0);
        if (needed <= 0) ThrowCollationError("LCMapStringEx");
        if (keyBuffer_.size() < static_cast<size_t>(needed)) keyBuffer_.resize(needed);
        needed = LCMapStringEx(locale, LCMAP_SORTKEY | kFlags, source, length,
                               reinterpret_cast<wchar_t*>(keyBuffer_.data()), needed, nullptr,
                               nullptr, 0);
        if (needed <= 0) ThrowCollationError("LCMapStringEx");
    }
    // Keys must hold no zero byte (the sorter reads past a key's end as zero): every byte
    // moves up by one, and the top two become two bytes, which keeps the keys' order.
    for (int i = 0; i + 1 < needed; ++i) {
        const auto byte = static_cast<unsigned char>(keyBuffer_[i]);
        if (byte < 0xFE) {
            out += static_cast<char>(byte + 1);
        } else {
            out += static_cast<char>(0xFF);
            out += static_cast<char>(byte - 0xFD);
        }
    }
}

// The system's word sort treats hyphens and apostrophes apart ("ab" < "a-c" but
// "coop" < "co-op"), which no ranks of single characters can give: in the common locales
// this check fails, and ASCII lines go by the rank table (Ranks), which leaves those
// characters out, and by sort keys where they hold one.
void LineCollator::BuildAsciiFastPath() {
    asciiFastPath_ = false;
    asciiRanks_.fill(0);
    std::vector<char> alphabet;
    for (int c = 1; c < 0x80; ++c) {
        if (c != '\r' && c != '\n') alphabet.push_back(static_cast<char>(c));
    }

    asciiFastPath_ = RankAsciiAlphabet(alphabet);
}

}  // namespace dedup
