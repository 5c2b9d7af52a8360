#include <windows.h>

#include <algorithm>
#include <climits>
#include <mutex>
#include <vector>

#include "dedup/collation/collation_locale.h"
#include "dedup/collation/collation_ranks_windows.h"
#include "dedup/collation/line_collator.h"
#include "dedup/collation/locale_cache.h"
#include "dedup/exceptions.h"

// The system's own collation, as its sorted list box orders: CompareStringEx and
// LCMapStringEx sort keys in the locale, letter case ignored (NORM_IGNORECASE). Lines of
// characters that the system weighs one by one go by a rank table read from its sort keys
// (collation_ranks_windows.h); the rest by the keys themselves.

namespace dedup {

// What every collator of one locale shares; made once per locale and process.
struct LineCollator::Shared {
    bool asciiFastPath = false;
    std::array<uint8_t, 128> asciiRanks{};
    std::mutex ranksMutex;
    bool ranksBuilt = false;
    std::unique_ptr<const CollationRanks> ranks;
};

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

    // Checking the fast path costs thousands of sort keys: once per locale and process.
    shared_ = SharedPerLocale<Shared>(
        std::string(platform_->locale.begin(), platform_->locale.end()), [&](const auto& fresh) {
            shared_ = fresh;
            BuildAsciiFastPath();
            fresh->asciiFastPath = asciiFastPath_;
            fresh->asciiRanks = asciiRanks_;
        });
    asciiFastPath_ = shared_->asciiFastPath;
    asciiRanks_ = shared_->asciiRanks;
}

LineCollator::~LineCollator() = default;

std::unique_ptr<LineCollator> LineCollator::Clone() const {
    std::unique_ptr<LineCollator> copy(new LineCollator());
    copy->platform_ = std::make_unique<Platform>(*platform_);
    copy->shared_ = shared_;
    copy->asciiRanks_ = asciiRanks_;
    copy->asciiFastPath_ = asciiFastPath_;
    return copy;
}

const CollationRanks* LineCollator::Ranks() {
    std::lock_guard<std::mutex> lock(shared_->ranksMutex);
    if (!shared_->ranksBuilt) {
        shared_->ranks = CoveringAscii(ReadCollationRanks(LocaleOf(platform_->locale), kFlags));
        shared_->ranksBuilt = true;
    }
    return shared_->ranks.get();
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

int LineCollator::Compare(std::string_view a, std::string_view b) {
    if (a.size() > kMaxCollatedBytes || b.size() > kMaxCollatedBytes) return CompareLong(a, b);
    const std::u16string_view first = Decode(a, first_);
    const std::u16string_view second = Decode(b, second_);
    const int order = CompareStringEx(LocaleOf(platform_->locale), kFlags, TextOf(first),
                                      CheckedLength(first.size()), TextOf(second),
                                      CheckedLength(second.size()), nullptr, nullptr, 0);
    if (order == 0) ThrowCollationError("CompareStringEx");
    return order - CSTR_EQUAL;
}

int LineCollator::CompareLong(std::string_view a, std::string_view b) {
    const std::u16string_view first = Decode(a, first_, kLongest);
    const std::u16string_view second = Decode(b, second_, kLongest);
    const int order = CompareStringEx(LocaleOf(platform_->locale), kFlags, TextOf(first),
                                      CheckedLength(first.size()), TextOf(second),
                                      CheckedLength(second.size()), nullptr, nullptr, 0);
    if (order == 0) ThrowCollationError("CompareStringEx");
    return order - CSTR_EQUAL;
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
