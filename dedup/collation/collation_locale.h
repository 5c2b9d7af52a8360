#pragma once
// Which locale orders lines, and what the platform's collation needs to know of it: on
// Linux from the environment, the installed locales' character sets and the C library's
// converters; on Windows the user's default locale and the ANSI code page.

#include <array>
#include <string>
#include <string_view>

namespace dedup {

// The locale whose collation sorts lines: LC_ALL, else LC_COLLATE, else LANG, else "C".
std::string UserCollationLocaleName();

struct CollationLocale {
    std::string collationName;  // as the platform names it ("ru_RU", "ru-RU"); "" for root
    std::string charset;        // the locale's character set, "UTF-8" when none is known
};

// Splits a POSIX locale name ("ru_RU.CP1251@euro") into what the collation needs. A name
// without a character set takes that of the installed locale, else UTF-8 (on Windows:
// always the ANSI code page).
CollationLocale ParseLocaleName(std::string_view posixName);

// False when the platform's collation knows nothing of the locale's language
// ("xx_YY.UTF-8") and would sort by the root collation in its place without a word. True
// for every other, and for C and POSIX, whose order is the root collation by design (on
// Windows, always: the locale is the system's own).
bool CollationKnowsLocale(std::string_view posixName);

// The same locale with UTF-8 as its character set ("ru_RU.CP1251@euro" gives
// "ru_RU.UTF-8@euro", "C" gives "C.UTF-8"): the locale of text that is Unicode whatever
// the locale's own set, as a file with a byte-order mark is.
std::string WithUtf8Charset(std::string_view posixName);

// The same locale with charset as its character set ("ru_RU.UTF-8", "KOI8-R" gives
// "ru_RU.KOI8-R").
std::string WithCharset(std::string_view posixName, std::string_view charset);

// True when the platform's collation can decode charset (a name its converters know,
// "KOI8-R", "CP866", "windows-1251"). On Windows: UTF-8 only.
bool IsKnownCharset(std::string_view charset);

// For an 8-bit character set, the bytes that the C library's converter rejects when they
// stand alone (CP1251 0x98): the system holds them to be no character at all, though
// a converter's tables may map them to a control character. All false when the C library
// does not know the set (and on Windows, where every byte of the code page is one).
std::array<bool, 256> UnassignedBytes(const std::string& charset);

}  // namespace dedup
