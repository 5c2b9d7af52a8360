#pragma once
// Whether two paths lead to one file, whatever links (symbolic or hard) stand between.

#include <compare>
#include <cstdint>
#include <string>

namespace dedup {

// True when both paths name an existing file and it is the same one (same device and
// file number; on Windows the same volume and file index). False when either is missing.
bool IsSameFile(const std::string& first, const std::string& second);

// Where a path leads, to be compared with where others lead: two paths that give equal
// places lead to one file. A file that is there is its device and file number (its volume
// and file index on Windows), name empty; a file not there yet (to be created) is its
// folder's and its name, as the folder tells names apart (byte for byte; on Windows with
// letter case ignored). Symbolic links are followed as OutputFile follows them (a dangling
// one leads to the file it names). known is false when the place cannot be told: the folder
// is missing or cannot be looked into, the links loop; such a place equals no other.
struct FilePlace {
    bool known = false;
    uint64_t device = 0;
    uint64_t file = 0;
    std::string name;

    auto operator<=>(const FilePlace&) const = default;
};

FilePlace PlaceOf(const std::string& path);

}  // namespace dedup
