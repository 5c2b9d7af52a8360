#pragma once
// Text as the command-line programs show it: a file name may hold any byte but "/" and NUL,
// and a line break in one would split a one-line message, an escape sequence would reach
// the terminal as a command. So the control characters of what they print about a file are
// shown escaped: C0 (U+0000 to U+001F), DEL (U+007F) and C1 (U+0080 to U+009F) written as
// UTF-8; in a legacy code page those bytes are letters, left as they are.

#include <string>
#include <string_view>

namespace cli {

// The text with each control character escaped: \a \b \t \n \v \f \r \e for those that have
// a letter, \xHH (hex, capitals) for each byte of the others (C1 as its two UTF-8 bytes:
// "\xC2\x85"). Text without control characters comes back as it was; a backslash stays one.
std::string Printable(std::string_view text);

}  // namespace cli
