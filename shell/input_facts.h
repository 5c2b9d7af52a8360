#pragma once
// What a batch needs to know of a file before its pass: what kind of thing the path names
// and how big it is. A folder or a device among dropped files is refused with its own
// message, and the sizes weigh each file's share of the batch's bar. One file per platform
// (input_facts_posix.cpp, input_facts_windows.cpp); paths are UTF-8 on Windows.

#include <cstdint>
#include <string>

namespace shell {

enum class InputKind {
    Unknown,  // cannot be looked at (missing, no access): the pass reports why
    File,     // a regular file, followed through links
    Folder,
    Other,  // a FIFO, a socket, a device
};

struct InputFacts {
    InputKind kind = InputKind::Unknown;
    uint64_t size = 0;  // for a regular file; 0 otherwise
};

InputFacts LookAtInput(const std::string& path);

}  // namespace shell
