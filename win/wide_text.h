#pragma once
// Text from the system's wide calls (UTF-16) for the core (UTF-8); the other way is
// dedup::windows::WidePath.

#include <string>
#include <string_view>

// UTF-8 of a UTF-16 text; a lone surrogate becomes U+FFFD.
std::string Narrow(std::wstring_view wide);
