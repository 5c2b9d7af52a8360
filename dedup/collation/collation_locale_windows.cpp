#include <windows.h>

#include <algorithm>
#include <cctype>

#include "dedup/collation/collation_locale.h"

// On Windows lines sort in the user's default locale, named as the system names locales
// ("ru-RU"); the character set is the system's ANSI code page, or UTF-8 for lines that
// are valid UTF-8 (see LineCollator).

namespace dedup {

std::string UserCollationLocaleName() {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    const int length = GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH);
    if (length <= 1) return "C";
    return std::string(name, name + length - 1);  // locale names are ASCII
}

CollationLocale ParseLocaleName(std::string_view name) {
    // A POSIX name ("ru_RU.CP1251@euro") gives its language and country ("ru-RU").
    name = name.substr(0, std::min(name.find_first_of(".@"), name.size()));
    CollationLocale result;
    if (name != "C" && name != "POSIX") {
        result.collationName = std::string(name);
        std::replace(result.collationName.begin(), result.collationName.end(), '_', '-');
    }
    result.charset = "ANSI";
    return result;
}

std::array<bool, 256> UnassignedBytes(const std::string&) {
    return {};  // every byte of an ANSI code page decodes to some character
}

bool CollationKnowsLocale(std::string_view) {
    return true;
}

bool IsKnownCharset(std::string_view charset) {
    std::string folded;
    for (const char c : charset) {
        if (c != '-' && c != '_')
            folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return folded == "utf8";
}

}  // namespace dedup
