/*
 * Converts UTF-16 to UTF-8 by measuring first, then writing.
 */
#include "wide_text.h"

#include <windows.h>

std::string Narrow(std::wstring_view wide) {
    // WideCharToMultiByte treats a zero input length as an error.
    if (wide.empty()) return {};
    const int size = static_cast<int>(wide.size());
    // With an explicit size, no terminator is added or counted.
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}
