#include "dedup/collation/collation_locale.h"

#include <algorithm>

namespace dedup {

std::string WithUtf8Charset(std::string_view posixName) {
    const size_t modifier = std::min(posixName.find('@'), posixName.size());
    const size_t dot = std::min(posixName.substr(0, modifier).find('.'), modifier);
    std::string name(posixName.substr(0, dot));
    if (name.empty() || name == "POSIX") name = "C";
    return name + ".UTF-8" + std::string(posixName.substr(modifier));
}

}  // namespace dedup
