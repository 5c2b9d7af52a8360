#include <sys/stat.h>

#include "input_facts.h"

namespace shell {

InputFacts LookAtInput(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return {};
    if (S_ISREG(info.st_mode)) return {InputKind::File, static_cast<uint64_t>(info.st_size)};
    if (S_ISDIR(info.st_mode)) return {InputKind::Folder, 0};
    return {InputKind::Other, 0};
}

}  // namespace shell
