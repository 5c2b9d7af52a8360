#include <sys/stat.h>

#include <cerrno>

#include "dedup/files/output_naming.h"
#include "dedup/files/same_file.h"
#include "dedup/files/system_files_posix.h"

namespace dedup {

bool IsSameFile(const std::string& first, const std::string& second) {
    struct stat a {
    }, b{};
    return stat(first.c_str(), &a) == 0 && stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

FilePlace PlaceOf(const std::string& path) {
    const std::string target = posix::FileLedTo(path);
    if (target.empty()) return {};
    struct stat info {};
    if (stat(target.c_str(), &info) == 0) return {true, info.st_dev, info.st_ino, ""};
    const std::string name = ExtractFileName(target);
    if (errno != ENOENT || name.empty()) return {};
    const std::string folder = ExtractFilePath(target);
    if (stat(folder.empty() ? "." : folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return {};
    return {true, info.st_dev, info.st_ino, name};
}

}  // namespace dedup
