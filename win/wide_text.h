#pragma once
// Text between the core (UTF-8) and the system's wide calls (UTF-16).

#include <string>
#include <string_view>

// UTF-16 of a UTF-8 text; bytes that are not UTF-8 become U+FFFD.
std::wstring Widen(std::string_view utf8);

// UTF-8 of a UTF-16 text; a lone surrogate becomes U+FFFD.
std::string Narrow(std::wstring_view wide);
