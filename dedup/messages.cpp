#include "dedup/messages.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace dedup::messages {

std::string CannotOpenFile(const std::string& path) {
    return "Cannot open file " + path;
}

std::string CannotOpenFile(const std::string& path, int error) {
    return CannotOpenFile(path) + ": " + std::strerror(error);
}

std::string CannotCreateFile(const std::string& path) {
    return "Cannot create file " + path;
}

std::string CannotCreateFile(const std::string& path, int error) {
    return CannotCreateFile(path) + ": " + std::strerror(error);
}

std::string InputIsFolder(const std::string& path) {
    return CannotOpenFile(path, EISDIR);
}

std::string InputIsNotAFile(const std::string& path) {
    return CannotOpenFile(path) + ": It is not a regular file";
}

std::string OutputIsNotAFile(const std::string& path) {
    return CannotCreateFile(path) + ": It is not a regular file";
}

std::string OutputIsInput(const std::string& path) {
    return CannotCreateFile(path) + ": It is the input file";
}

std::string OutputWouldCutInput(const std::string& path, uint64_t offset, uint64_t after) {
    return CannotCreateFile(path) + ": It is the input, whose text ends at a NUL at byte " +
           std::to_string(offset) + "; " + std::to_string(after) + " bytes after it would be lost";
}

std::string TextEndsAtNul(const std::string& name, uint64_t offset, uint64_t after) {
    return name + ": the text ends at a NUL at byte " + std::to_string(offset) + "; " +
           std::to_string(after) + " bytes after it are not read";
}

std::string StreamEndsAtNul(const std::string& name, uint64_t offset) {
    return name + ": the text ends at a NUL at byte " + std::to_string(offset) +
           "; what follows it is not read";
}

std::string UnknownCollationLocale(const std::string& name) {
    return "the locale " + name + " has no collation here: lines are sorted by the root collation";
}

std::string OutputIsAlsoInput(const std::string& output, const std::string& input) {
    return CannotCreateFile(output) + ": It is also the input " + input;
}

std::string OutputIsAlsoOutputOf(const std::string& output, const std::string& input) {
    return CannotCreateFile(output) + ": It is also the output of " + input;
}

std::string CannotReadFile(const std::string& path, int error) {
    return "Cannot read file " + path + ": " + std::strerror(error);
}

std::string CannotWriteFile(const std::string& path, int error) {
    return "Cannot write file " + path + ": " + std::strerror(error);
}

std::string FileEndedEarly(const std::string& path) {
    return "Cannot read file " + path + ": Unexpected end of file";
}

std::string CannotSortLines(const std::string& call, uint32_t error) {
    return "Cannot sort lines: " + call + " failed with error " + std::to_string(error);
}

std::string RunFileName(const std::string& folder) {
    // Always the folder's full path: a list named without one would give
    // "Cannot write file .nembrel run", which names no folder at all.
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path full = folder.empty()
                              ? fs::current_path(error)
                              : fs::absolute(std::u8string(folder.begin(), folder.end()), error);
    if (error) return folder + ".nembrel run";
    const std::u8string text = (full / "").u8string();
    return std::string(text.begin(), text.end()) + ".nembrel run";
}

std::string UnableToInsertLine() {
    return "Unable to insert a line";
}

std::string ListIndexOutOfBounds(int64_t index) {
    return "List index out of bounds (" + std::to_string(index) + ")";
}

std::string OperationAborted() {
    return "Operation aborted";
}

}  // namespace dedup::messages
