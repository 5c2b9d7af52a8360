#include "window_texts.h"

namespace shell {

Language LanguageForTag(std::string_view tag) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    // The language is the tag's first part: "ru", then a region, a script or an encoding.
    const bool russian =
        tag.size() >= 2 && lower(tag[0]) == 'r' && lower(tag[1]) == 'u' &&
        (tag.size() == 2 || tag[2] == '-' || tag[2] == '_' || tag[2] == '.' || tag[2] == '@');
    return russian ? Language::Russian : Language::English;
}

}  // namespace shell
