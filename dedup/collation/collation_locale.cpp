/*
 * Swaps the character set within a POSIX locale name as plain text, keeping any @modifier.
 */
#include "dedup/collation/collation_locale.h"

#include <algorithm>

namespace dedup {

std::string WithUtf8Charset(std::string_view posixName) {
    return WithCharset(posixName, "UTF-8");
}

std::string WithCharset(std::string_view posixName, std::string_view charset) {
    // A missing '@' or '.' counts as the end of the part searched; "ru_RU.CP1251@euro" gives 12
    // and 5.
    const size_t modifier = std::min(posixName.find('@'), posixName.size());
    const size_t dot = std::min(posixName.substr(0, modifier).find('.'), modifier);
    std::string name(posixName.substr(0, dot));
    if (name.empty() || name == "POSIX") name = "C";
    return name + "." + std::string(charset) + std::string(posixName.substr(modifier));
}

}  // namespace dedup
