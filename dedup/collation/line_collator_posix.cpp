#include <unicode/ucnv.h>
#include <unicode/ucol.h>
#include <unicode/uset.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "dedup/collation/collation_ranks_posix.h"
#include "dedup/collation/legacy_code_page.h"
#include "dedup/collation/line_collator.h"
#include "dedup/collation/line_collator_shared.h"
#include "dedup/collation/line_iterator_posix.h"
#include "dedup/encoding/utf8_validity.h"
#include "dedup/exceptions.h"

namespace dedup {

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
    int32_t length = ucnv_toUChars(converter, buffer.data(), static_cast<int32_t>(buffer.size()),
                                   line.data(), static_cast<int32_t>(line.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR || status == U_MEMORY_ALLOCATION_ERROR)
        ThrowOutOfResources();
    if (U_FAILURE(status)) length = 0;
    return {buffer.data(), static_cast<size_t>(length)};
}

// ICU's UTF-8 calls count in 32 bits: a long text goes in pieces, each cut before a byte
// that starts a character, so that no sequence, whole or broken, straddles two pieces.
template <typename Piece>
void InPieces(std::string_view text, Piece piece) {
    constexpr size_t kPiece = size_t{1} << 30;
    const auto starts = [&](size_t at) {
        return (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
    };
    while (text.size() > kPiece) {
        // A sequence is at most four bytes: with no start among the last four, the byte
        // at kPiece belongs to none.
        size_t cut = kPiece;
        while (cut > kPiece - 3 && !starts(cut)) --cut;
        if (!starts(cut)) cut = kPiece;
        piece(text.substr(0, cut));
        text.remove_prefix(cut);
    }
    piece(text);
}

// A line of any length in UTF-16, bad UTF-8 as U+FFFD, as Decode reads it.
std::u16string_view Utf8WithSubstitutes(std::string_view line, std::u16string& buffer) {
    buffer.resize(line.size() + 1);
    size_t length = 0;
    InPieces(line, [&](std::string_view piece) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t got = 0;
        u_strFromUTF8WithSub(buffer.data() + length, static_cast<int32_t>(piece.size() + 1), &got,
                             piece.data(), static_cast<int32_t>(piece.size()), 0xFFFD, nullptr,
                             &status);
        if (U_FAILURE(status)) ThrowOutOfResources();
        length += static_cast<size_t>(got);
    });
    return {buffer.data(), length};
}

// A line of any length through a converter, as Decode reads it. The converter takes at
// most 2^31 - 1 bytes and gives at most 2^30 - 1 units a call: longer lines go in pieces.
std::u16string_view ConvertWhole(UConverter* converter, std::string_view line,
                                 std::u16string& buffer) {
    constexpr size_t kPiece = size_t{1} << 29;
    if (buffer.size() < line.size() + 4) buffer.resize(line.size() + 4);
    ucnv_resetToUnicode(converter);
    UChar* target = buffer.data();
    const char* source = line.data();
    const char* const end = line.data() + line.size();
    do {
        const char* pieceEnd = source + std::min<size_t>(kPiece, end - source);
        const bool last = pieceEnd == end;
        UErrorCode status = U_ZERO_ERROR;
        // A piece of bytes gives at most as many units, and a few more for the bytes of
        // a character the piece before left pending.
        UChar* const targetEnd =
            std::min(target + (pieceEnd - source) + 4, buffer.data() + buffer.size());
        ucnv_toUnicode(converter, &target, targetEnd, &source, pieceEnd, nullptr, last, &status);
        if (U_FAILURE(status)) ThrowOutOfResources();
    } while (source != end);
    return {buffer.data(), static_cast<size_t>(target - buffer.data())};
}

// The text of a line in UTF-16 for ICU's calls on whole strings (at most 2^31 - 1 units).
std::u16string_view Utf16Of(const LineText& text, std::u16string& buffer) {
    switch (text.form) {
        case LineText::Form::kUtf16:
            return {static_cast<const char16_t*>(text.data), text.size};
        case LineText::Form::kBytes: {
            buffer.resize(text.size);
            const auto* bytes = static_cast<const unsigned char*>(text.data);
            for (size_t i = 0; i < text.size; ++i) buffer[i] = (*text.table)[bytes[i]];
            return buffer;
        }
        case LineText::Form::kUtf8:
            break;
    }
    buffer.resize(text.size + 1);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(buffer.data(), static_cast<int32_t>(buffer.size()), &length,
                  static_cast<const char*>(text.data), static_cast<int32_t>(text.size), &status);
    if (U_FAILURE(status)) ThrowOutOfResources();
    return {buffer.data(), static_cast<size_t>(length)};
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
    JoinLocale(std::string(posixLocaleName), [&](Shared& fresh) {
        if (eightBit) fresh.bytes = ByteTableOf(converter.getAlias(), locale.charset);
        if (eightBitLegacy) {
            fresh.legacyBytes = ByteTableOf(legacy.getAlias(), "CP" + std::to_string(legacyPage));
        }
    });
}

LineCollator::~LineCollator() = default;

std::unique_ptr<LineCollator> LineCollator::WithPlatformCopy() const {
    auto copy = std::make_unique<Platform>();
    UErrorCode status = U_ZERO_ERROR;
    copy->collator.adoptInstead(ucol_clone(platform_->collator.getAlias(), &status));
    if (U_FAILURE(status)) ThrowOutOfResources();
    for (auto member : {&Platform::converter, &Platform::legacy}) {
        if (!(platform_.get()->*member).isValid()) continue;
        (copy.get()->*member)
            .adoptInstead(ucnv_clone((platform_.get()->*member).getAlias(), &status));
        if (U_FAILURE(status)) ThrowOutOfResources();
    }
    std::unique_ptr<LineCollator> clone(new LineCollator());
    clone->platform_ = std::move(copy);
    return clone;
}

// Lines in a multi-byte charset other than UTF-8 are read through a converter: no table.
std::unique_ptr<const CollationRanks> LineCollator::ReadRanks() {
    if (platform_->converter.isValid()) return nullptr;
    const CollationRanks::ByteTable* bytes = shared_->bytes ? &*shared_->bytes : nullptr;
    return ReadCollationRanks(platform_->collator.getAlias(), bytes);
}

std::u16string_view LineCollator::Decode(std::string_view line, std::u16string& buffer,
                                         size_t limit) {
    line = line.substr(0, std::min(line.size(), limit));
    // Every byte gives at most one UTF-16 unit, except a 4-byte UTF-8 sequence which
    // gives two; size() + 1 units are always enough.
    if (buffer.size() < line.size() + 4) buffer.resize(line.size() + 4);
    if (shared_->bytes) return ByTable(*shared_->bytes, line, buffer);
    if (platform_->converter.isValid())
        return Convert(platform_->converter.getAlias(), line, buffer);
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

bool LineCollator::ReadsMultiByte() const {
    return platform_->converter.isValid();
}

std::optional<std::u16string_view> LineCollator::DecodedWithOffsets(std::string_view line,
                                                                    std::vector<int32_t>& offsets) {
    if (!platform_->converter.isValid() || line.size() >= (size_t{1} << 30)) return std::nullopt;
    UConverter* converter = platform_->converter.getAlias();
    // A byte gives at most two units (a character beyond the basic plane, or a substitute).
    const size_t room = 2 * line.size() + 4;
    if (first_.size() < room) first_.resize(room);
    offsets.resize(room);
    ucnv_resetToUnicode(converter);
    UChar* target = first_.data();
    const char* source = line.data();
    UErrorCode status = U_ZERO_ERROR;
    ucnv_toUnicode(converter, &target, first_.data() + room, &source, line.data() + line.size(),
                   offsets.data(), true, &status);
    if (U_FAILURE(status)) return std::nullopt;
    const size_t units = static_cast<size_t>(target - first_.data());
    offsets.resize(units);
    return std::u16string_view(first_.data(), units);
}

int LineCollator::CompareDecoded(std::u16string_view a, std::u16string_view b) {
    return ucol_strcoll(platform_->collator.getAlias(), a.data(), static_cast<int32_t>(a.size()),
                        b.data(), static_cast<int32_t>(b.size()));
}

int LineCollator::CompareLong(std::string_view a, std::string_view b) {
    // Read where they lie, and decoded whole only where a converter must read them.
    const auto textOf = [&](std::string_view line, std::u16string& buffer) {
        if (shared_->bytes) return LineText::Bytes(line, *shared_->bytes);
        if (platform_->converter.isValid())
            return LineText::Utf16(ConvertWhole(platform_->converter.getAlias(), line, buffer));
        if (IsWellFormedUtf8(line)) return LineText::Utf8(line);
        if (shared_->legacyBytes) return LineText::Bytes(line, *shared_->legacyBytes);
        if (platform_->legacy.isValid())
            return LineText::Utf16(ConvertWhole(platform_->legacy.getAlias(), line, buffer));
        return LineText::Utf16(Utf8WithSubstitutes(line, buffer));
    };
    LineIterator first(textOf(a, first_));
    LineIterator second(textOf(b, second_));
    LineIterator::SkipSharedStart(first, second, uint64_t{1} << 20);

    UCollator* collator = platform_->collator.getAlias();
    UErrorCode status = U_ZERO_ERROR;
    const uint64_t counted = INT32_MAX;
    const LineText restA = first.Rest(), restB = second.Rest();
    if (restA.size <= counted && restB.size <= counted) {
        // What ICU's calls on whole strings take: their fast paths, and no more memory than
        // the text (its comparison by iterators keeps every collation element it reads).
        if (restA.form == LineText::Form::kUtf8 && restB.form == LineText::Form::kUtf8) {
            const UCollationResult order = ucol_strcollUTF8(
                collator, static_cast<const char*>(restA.data), static_cast<int32_t>(restA.size),
                static_cast<const char*>(restB.data), static_cast<int32_t>(restB.size), &status);
            if (U_FAILURE(status)) ThrowOutOfResources();
            return order;
        }
        std::u16string bufferA, bufferB;
        const std::u16string_view textA = Utf16Of(restA, bufferA);
        const std::u16string_view textB = Utf16Of(restB, bufferB);
        return ucol_strcoll(collator, textA.data(), static_cast<int32_t>(textA.size()),
                            textB.data(), static_cast<int32_t>(textB.size()));
    }
    // A collation that checks its input's normal form asks the iterators their positions,
    // which ICU counts in 32 bits; beyond them, text is taken to be in the canonical order
    // (FCD) that nearly all text is in.
    icu::LocalUCollatorPointer unchecked;
    if (ucol_getAttribute(collator, UCOL_NORMALIZATION_MODE, &status) == UCOL_ON &&
        (first.UnitsLeftAtMost() > counted || second.UnitsLeftAtMost() > counted)) {
        unchecked.adoptInstead(ucol_clone(collator, &status));
        ucol_setAttribute(unchecked.getAlias(), UCOL_NORMALIZATION_MODE, UCOL_OFF, &status);
        collator = unchecked.getAlias();
    }
    const UCollationResult order = ucol_strcollIter(collator, first.Get(), second.Get(), &status);
    if (U_FAILURE(status)) ThrowOutOfResources();
    return order;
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
