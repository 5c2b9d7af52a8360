#pragma once
// Text between the core (UTF-8) and the system's wide calls (UTF-16), for the Windows
// build: the file seams and the window alike.

#include <string>
#include <string_view>

namespace dedup::windows {

// UTF-16 of a UTF-8 text (a path, a message); a bad sequence becomes U+FFFD.
std::wstring Widen(std::string_view utf8);

// UTF-8 of a UTF-16 text; a lone surrogate becomes U+FFFD.
std::string Narrow(std::wstring_view wide);

}  // namespace dedup::windows
