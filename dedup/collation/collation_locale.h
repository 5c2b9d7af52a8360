#pragma once
// Which locale orders lines, and what ICU needs to know of it. POSIX services: the
// environment, the installed locales' character sets and the C library's converters.

#include <array>
#include <string>
#include <string_view>

namespace dedup {

// The locale whose collation sorts lines: LC_ALL, else LC_COLLATE, else LANG, else "C".
std::string UserCollationLocaleName();

struct CollationLocale {
    std::string icuLocale;  // "" for the root collation (C and POSIX)
    std::string charset;    // the locale's character set, "UTF-8" when none is known
};

// Splits a POSIX locale name ("ru_RU.CP1251@euro") into what ICU needs. A name without a
// character set takes that of the installed locale, else UTF-8.
CollationLocale ParseLocaleName(std::string_view posixName);

// For an 8-bit character set, the bytes that the C library's converter rejects when they
// stand alone (CP1251 0x98): the system holds them to be no character at all, though
// ICU's tables may map them to a control character. All false when the C library does
// not know the set.
std::array<bool, 256> UnassignedBytes(const std::string& charset);

}  // namespace dedup
