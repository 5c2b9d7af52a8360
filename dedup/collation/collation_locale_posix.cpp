/*
 * Turns the POSIX locale names of the environment into what line collation needs: a collation name
 * for ICU and the name of a character set. ParseLocaleName does the splitting, and
 * CollationKnowsLocale goes through it before it asks ICU about the result. Questions about
 * character sets go to two libraries, iconv for bytes that have no character and ICU for how a set
 * reads ASCII. Nothing is kept between calls.
 */
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <unicode/ucnv.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "dedup/collation/collation_locale.h"

namespace dedup {

namespace {

// A name that is not installed makes newlocale fail, and UTF-8 is then assumed, as it is for an
// empty answer.
std::string CharsetOfInstalledLocale(const std::string& name) {
    locale_t locale = newlocale(LC_CTYPE_MASK, name.c_str(), static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0)) return "UTF-8";
    // Copied into a string before freelocale, because the text nl_langinfo_l returns belongs to
    // the locale object.
    std::string charset = nl_langinfo_l(CODESET, locale);
    freelocale(locale);
    return charset.empty() ? "UTF-8" : charset;
}

// The collation's name for a POSIX language ("sr_RS") and modifier ("latin"): a modifier
// that names a script or a variant goes into the name ("sr_Latn_RS"); any other ("euro")
// changes nothing.
std::string WithModifier(const std::string& language, std::string_view modifier) {
    static const std::pair<std::string_view, std::string_view> kScripts[] = {
        {"latin", "Latn"}, {"cyrillic", "Cyrl"}, {"devanagari", "Deva"}, {"arabic", "Arab"}};
    for (const auto& [name, script] : kScripts) {
        if (modifier != name) continue;
        const size_t underscore = language.find('_');
        if (underscore == std::string::npos) return language + "_" + std::string(script);
        return language.substr(0, underscore) + "_" + std::string(script) +
               language.substr(underscore);
    }
    if (modifier == "valencia") return language + "_VALENCIA";
    return language;
}

}  // namespace

std::string UserCollationLocaleName() {
    // The first variable that is set and not empty decides; an empty LC_ALL counts as unset.
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return "C";
}

CollationLocale ParseLocaleName(std::string_view posixName) {
    // Clamping npos to the size makes a missing part an empty one. In "sr_RS.UTF-8@latin" modifier
    // is 11 and dot is 5, which leaves "sr_RS", "UTF-8" and "latin".
    const size_t modifier = std::min(posixName.find('@'), posixName.size());
    const std::string_view withoutModifier = posixName.substr(0, modifier);
    const size_t dot = std::min(withoutModifier.find('.'), withoutModifier.size());
    const std::string language(withoutModifier.substr(0, dot));
    std::string charset(dot < withoutModifier.size() ? withoutModifier.substr(dot + 1) : "");

    CollationLocale result;
    const bool posix = language.empty() || language == "C" || language == "POSIX";
    result.collationName =
        posix ? ""
              : WithModifier(language, posixName.substr(std::min(modifier + 1, posixName.size())));
    // The whole name is looked up, modifier included, since a modifier can change an installed
    // locale's character set.
    if (charset.empty())
        charset = posix ? "UTF-8" : CharsetOfInstalledLocale(std::string(posixName));
    result.charset = charset;
    return result;
}

std::array<bool, 256> UnassignedBytes(const std::string& charset) {
    std::array<bool, 256> unassigned{};
    const iconv_t converter = iconv_open("UTF-8", charset.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) return unassigned;
    for (int byte = 1; byte < 256; ++byte) {
        char in = static_cast<char>(byte);
        char out[8];
        char* inPointer = &in;
        char* outPointer = out;
        size_t inLeft = 1, outLeft = sizeof out;
        // Clears any state left by the byte before, so that a failed conversion cannot affect this
        // one.
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        // A byte that merely starts a longer sequence fails too, as incomplete input, and so
        // counts as unassigned. Byte 0 is not tried and stays false.
        unassigned[byte] =
            iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) == static_cast<size_t>(-1);
    }
    iconv_close(converter);
    return unassigned;
}

bool CollationKnowsLocale(std::string_view posixName) {
    const CollationLocale locale = ParseLocaleName(posixName);
    if (locale.collationName.empty()) return true;
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(locale.collationName.c_str(), &status);
    if (U_FAILURE(status)) return false;
    // What ICU found for the name: "root" when it fell back to it for want of any other.
    const char* valid = ucol_getLocaleByType(collator, ULOC_VALID_LOCALE, &status);
    // Falling back to root is a success with a warning for ICU, so the status alone would pass an
    // unknown name.
    const bool known = U_SUCCESS(status) && valid != nullptr && std::string_view(valid) != "root" &&
                       *valid != '\0';
    ucol_close(collator);
    return known;
}

bool IsKnownCharset(std::string_view charset) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(std::string(charset).c_str(), &status);
    if (converter == nullptr) return false;
    // Lines end at the bytes CR and LF, so a set must read them, and ASCII, as ASCII
    // does: never UTF-16 or EBCDIC.
    const char ascii[] = "\r\nAz09";
    UChar decoded[8];
    const int32_t length = ucnv_toUChars(converter, decoded, 8, ascii, 6, &status);
    const bool asciiSame = U_SUCCESS(status) && ucnv_getMinCharSize(converter) == 1 &&
                           length == 6 && std::equal(ascii, ascii + 6, decoded);
    ucnv_close(converter);
    return asciiSame;
}

}  // namespace dedup
