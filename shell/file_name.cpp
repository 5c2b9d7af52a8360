#include "file_name.h"

#include <filesystem>

namespace shell {

std::string_view FileNameOf(std::string_view path) {
    constexpr char kSeparators[] = {
        '/', static_cast<char>(std::filesystem::path::preferred_separator), '\0'};
    const size_t slash = path.find_last_of(kSeparators);
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace shell
