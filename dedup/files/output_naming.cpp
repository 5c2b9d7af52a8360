#include "dedup/files/output_naming.h"

namespace dedup {

namespace {

size_t NameStart(std::string_view path) {
    const size_t delimiter = path.find_last_of(kPathDelimiters);
    return delimiter == std::string_view::npos ? 0 : delimiter + 1;
}

}  // namespace

std::string ExtractFilePath(std::string_view path) {
    return std::string(path.substr(0, NameStart(path)));
}

std::string FolderPath(std::string_view folder) {
    std::string path(folder);
    if (!path.empty() && kPathDelimiters.find(path.back()) == std::string_view::npos)
        path += kPathDelimiters.front();
    return path;
}

std::string ExtractFileName(std::string_view path) {
    return std::string(path.substr(NameStart(path)));
}

std::string FileNameWithoutExt(std::string_view name) {
    if (name.size() < 2) return std::string(name);
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::string(name);
    return std::string(name.substr(0, dot));
}

std::string FileExtWithoutDot(std::string_view name) {
    if (name.size() < 2) return {};
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    return std::string(name.substr(dot + 1));
}

std::string OutputFileNameFor(std::string_view inputPath) {
    const std::string name = ExtractFileName(inputPath);
    return ExtractFilePath(inputPath) + FileNameWithoutExt(name) + "_out." +
           FileExtWithoutDot(name);
}

std::string OutputFileOnDisk(std::string_view outputPath) {
    const std::string_view name = outputPath.substr(NameStart(outputPath));
    if (name.size() < 2 || name.back() != '.' || name == "..") return std::string(outputPath);
    return std::string(outputPath.substr(0, outputPath.size() - 1));
}

std::string DefaultOutputPath(std::string_view inputPath) {
    return OutputFileOnDisk(OutputFileNameFor(inputPath));
}

}  // namespace dedup
