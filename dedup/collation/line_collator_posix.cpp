#include <unicode/ucnv.h>
#include <unicode/ucol.h>
#include <unicode/uset.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "dedup/collation/collation_ranks_posix.h"
#include "dedup/collation/legacy_code_page.h"
#include "dedup/collation/line_collator.h"
#include "dedup/collation/locale_cache.h"
#include "dedup/exceptions.h"

namespace dedup {

// What every collator of one locale shares; made once per locale and process.
struct LineCollator::Shared {
    std::optional<CollationRanks::ByteTable> bytes;  // 8-bit charsets: each byte's character
    // UTF-8 locales whose language has an 8-bit legacy code page: each byte's character there.
    std::optional<CollationRanks::ByteTable> legacyBytes;
    bool asciiFastPath = false;
    std::array<uint8_t, 128> asciiRanks{};
    std::mutex ranksMutex;
    bool ranksBuilt = false;
    std::unique_ptr<const CollationRanks> ranks;
};

struct LineCollator::Platform {
    icu::LocalUCollatorPointer collator;
    icu::LocalUConverterPointer converter;  // multi-byte charsets other than UTF-8
    icu::LocalUConverterPointer legacy;     // a multi-byte legacy code page (932, 936, ...)
};

namespace {

bool IsUtf8(std::string_view charset) {
    std::string folded;
    for (char c : charset) {
        if (c != '-' && c != '_')
            folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return folded == "utf8";
}

// Each byte's character in an 8-bit charset; U+FFFD for the bytes that are none.
CollationRanks::ByteTable ByteTableOf(UConverter* converter, const std::string& charset) {
    const std::array<bool, 256> unassigned = UnassignedBytes(charset);
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    CollationRanks::ByteTable table{};
    for (int byte = 0; byte < 256; ++byte) {
        const char in = static_cast<char>(byte);
        UChar out[4];
        status = U_ZERO_ERROR;
        ucnv_resetToUnicode(converter);
        const int32_t length = ucnv_toUChars(converter, out, 4, &in, 1, &status);
        const bool character = U_SUCCESS(status) && length == 1 && !unassigned[byte];
        table[byte] = character ? out[0] : u'\uFFFD';
    }
    return table;
}

// The converter of a character set, or null when ICU does not know it. What is no
// character reads as U+FFFD: some converters (Shift JIS) would give U+001A, the control
// SUB, for their one-byte substitute, and the collation ignores it.
icu::LocalUConverterPointer OpenConverter(const std::string& charset) {
    UErrorCode status = U_ZERO_ERROR;
    icu::LocalUConverterPointer converter(ucnv_open(charset.c_str(), &status));
    if (U_FAILURE(status)) return icu::LocalUConverterPointer();
    // Setting the substitute bytes anew drops the one-byte substitute that gives U+001A.
    char substitute[32];
    int8_t length = sizeof substitute;
    ucnv_getSubstChars(converter.getAlias(), substitute, &length, &status);
    if (U_SUCCESS(status)) ucnv_setSubstChars(converter.getAlias(), substitute, length, &status);
    return converter;
}

// The converter of a Windows code page.
icu::LocalUConverterPointer OpenCodePage(int codePage) {
    return OpenConverter("windows-" + std::to_string(codePage));
}

// The line in an 8-bit set, each byte by table.
std::u16string_view ByTable(const CollationRanks::ByteTable& table, std::string_view line,
                            std::u16string& buffer) {
    for (size_t i = 0; i < line.size(); ++i) buffer[i] = table[static_cast<unsigned char>(line[i])];
    return {buffer.data(), line.size()};
}

// The line through a converter; buffer holds size() + 1 units.
std::u16string_view Convert(UConverter* converter, std::string_view line, std::u16string& buffer) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length =
        ucnv_toUChars(converter, buffer.data(), static_cast<int32_t>(buffer.size()), line.data(),
                      static_cast<int32_t>(line.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR || status == U_MEMORY_ALLOCATION_ERROR)
        ThrowOutOfResources();
    if (U_FAILURE(status)) length = 0;
    return {buffer.data(), static_cast<size_t>(length)};
}

bool IsValidUtf8(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
    return status != U_INVALID_CHAR_FOUND;
}

}  // namespace

LineCollator::LineCollator(std::string_view posixLocaleName) : platform_(new Platform) {
    const CollationLocale locale = ParseLocaleName(posixLocaleName);
    UErrorCode status = U_ZERO_ERROR;
    platform_->collator.adoptInstead(ucol_open(locale.collationName.c_str(), &status));
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        platform_->collator.adoptInstead(ucol_open("", &status));
    }
    if (U_FAILURE(status)) ThrowOutOfResources();
    ucol_setStrength(platform_->collator.getAlias(), UCOL_SECONDARY);

    icu::LocalUConverterPointer converter;
    if (!IsUtf8(locale.charset)) {
        converter = OpenConverter(locale.charset);
    }
    // 8-bit sets decode through a table: faster, and bytes the system holds to be no
    // character become U+FFFD, as bad UTF-8 does. Other sets keep their converter.
    const bool eightBit = converter.isValid() && ucnv_getMaxCharSize(converter.getAlias()) == 1;
    if (converter.isValid() && !eightBit) platform_->converter = std::move(converter);
    // Lines that are not UTF-8 under a UTF-8 locale: in the language's legacy code page.
    icu::LocalUConverterPointer legacy;
    const int legacyPage = IsUtf8(locale.charset) ? LegacyCodePage(locale.collationName) : 0;
    if (legacyPage != 0) legacy = OpenCodePage(legacyPage);
    const bool eightBitLegacy = legacy.isValid() && ucnv_getMaxCharSize(legacy.getAlias()) == 1;
    if (legacy.isValid() && !eightBitLegacy) platform_->legacy = std::move(legacy);
    // Checking the fast path costs thousands of sort keys: once per locale and process.
    shared_ = SharedPerLocale<Shared>(std::string(posixLocaleName), [&](const auto& fresh) {
        shared_ = fresh;
        if (eightBit) fresh->bytes = ByteTableOf(converter.getAlias(), locale.charset);
        if (eightBitLegacy) {
            fresh->legacyBytes =
                ByteTableOf(legacy.getAlias(), "CP" + std::to_string(legacyPage));
        }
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
    copy->platform_ = std::make_unique<Platform>();
    UErrorCode status = U_ZERO_ERROR;
    copy->platform_->collator.adoptInstead(ucol_clone(platform_->collator.getAlias(), &status));
    if (U_FAILURE(status)) ThrowOutOfResources();
    for (auto member : {&Platform::converter, &Platform::legacy}) {
        if (!(platform_.get()->*member).isValid()) continue;
        (copy->platform_.get()->*member)
            .adoptInstead(ucnv_clone((platform_.get()->*member).getAlias(), &status));
        if (U_FAILURE(status)) ThrowOutOfResources();
    }
    copy->shared_ = shared_;
    copy->asciiRanks_ = asciiRanks_;
    copy->asciiFastPath_ = asciiFastPath_;
    return copy;
}

const CollationRanks* LineCollator::Ranks() {
    std::lock_guard<std::mutex> lock(shared_->ranksMutex);
    if (!shared_->ranksBuilt) {
        if (!platform_->converter.isValid()) {
            const CollationRanks::ByteTable* bytes = shared_->bytes ? &*shared_->bytes : nullptr;
            auto ranks = ReadCollationRanks(platform_->collator.getAlias(), bytes);
            // The ASCII lines' order must be the same in both: their merge compares ranks.
            for (int c = 1; c < 0x80 && ranks != nullptr && asciiFastPath_; ++c) {
                const char byte = static_cast<char>(c);
                if (c != '\r' && c != '\n' && !ranks->Covers(std::string_view(&byte, 1)))
                    ranks = nullptr;
            }
            shared_->ranks = std::move(ranks);
        }
        shared_->ranksBuilt = true;
    }
    return shared_->ranks.get();
}

std::u16string_view LineCollator::Decode(std::string_view line, std::u16string& buffer,
                                         size_t limit) {
    line = line.substr(0, std::min(line.size(), limit));
    // Every byte gives at most one UTF-16 unit, except a 4-byte UTF-8 sequence which
    // gives two; size() + 1 units are always enough.
    if (buffer.size() < line.size() + 1) buffer.resize(line.size() + 1);
    if (shared_->bytes) return ByTable(*shared_->bytes, line, buffer);
    if (platform_->converter.isValid()) return Convert(platform_->converter.getAlias(), line, buffer);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    int32_t substituted = 0;
    u_strFromUTF8WithSub(buffer.data(), static_cast<int32_t>(buffer.size()), &length, line.data(),
                         static_cast<int32_t>(line.size()), 0xFFFD, &substituted, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR || status == U_MEMORY_ALLOCATION_ERROR)
        ThrowOutOfResources();
    if (U_FAILURE(status)) length = 0;
    if (substituted != 0) {
        // Not UTF-8: a list saved in the language's legacy code page, where there is one.
        if (shared_->legacyBytes) return ByTable(*shared_->legacyBytes, line, buffer);
        if (platform_->legacy.isValid()) return Convert(platform_->legacy.getAlias(), line, buffer);
    }
    return {buffer.data(), static_cast<size_t>(length)};
}

int LineCollator::Compare(std::string_view a, std::string_view b) {
    if (a.size() > kMaxCollatedBytes || b.size() > kMaxCollatedBytes) return CompareLong(a, b);
    const std::u16string_view first = Decode(a, first_);
    const std::u16string_view second = Decode(b, second_);
    return ucol_strcoll(platform_->collator.getAlias(), first.data(),
                        static_cast<int32_t>(first.size()), second.data(),
                        static_cast<int32_t>(second.size()));
}

int LineCollator::CompareLong(std::string_view a, std::string_view b) {
    // ICU counts in 32-bit lengths.
    constexpr size_t kLongest = size_t{INT32_MAX} - 1;
    const bool legacy = shared_->legacyBytes || platform_->legacy.isValid();
    if (!shared_->bytes && !platform_->converter.isValid() &&
        (!legacy || (IsValidUtf8(a.substr(0, kLongest)) && IsValidUtf8(b.substr(0, kLongest))))) {
        // UTF-8 is read in place, without a copy of the line twice its size.
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult order =
            ucol_strcollUTF8(platform_->collator.getAlias(), a.data(),
                             static_cast<int32_t>(std::min(a.size(), kLongest)), b.data(),
                             static_cast<int32_t>(std::min(b.size(), kLongest)), &status);
        if (U_FAILURE(status)) ThrowOutOfResources();
        return order;
    }
    const std::u16string_view first = Decode(a, first_, kLongest);
    const std::u16string_view second = Decode(b, second_, kLongest);
    return ucol_strcoll(platform_->collator.getAlias(), first.data(),
                        static_cast<int32_t>(first.size()), second.data(),
                        static_cast<int32_t>(second.size()));
}

void LineCollator::AppendSortKey(std::string_view line, std::string& out) {
    const std::u16string_view text = Decode(line, first_);
    if (keyBuffer_.size() < 64) keyBuffer_.resize(64);
    for (;;) {
        const int32_t needed = ucol_getSortKey(
            platform_->collator.getAlias(), text.data(), static_cast<int32_t>(text.size()),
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
    icu::LocalUSetPointer contractions(uset_openEmpty());
    ucol_getContractionsAndExpansions(platform_->collator.getAlias(), contractions.getAlias(),
                                      nullptr, true, &status);
    bool asciiContraction = U_FAILURE(status);
    UChar item[256];
    for (int32_t i = 0, n = uset_getItemCount(contractions.getAlias()); i < n && !asciiContraction;
         ++i) {
        UChar32 start, end;
        status = U_ZERO_ERROR;
        const int32_t length =
            uset_getItem(contractions.getAlias(), i, &start, &end, item, 256, &status);
        if (U_FAILURE(status)) {
            asciiContraction = true;
        } else if (length > 0) {
            asciiContraction = std::all_of(item, item + length, [](UChar u) { return u < 0x80; });
        }
    }
    if (asciiContraction) return;

    asciiFastPath_ = RankAsciiAlphabet(alphabet);
}

}  // namespace dedup
