#pragma once
// Derives the output path from the input path: same directory, "_out." between the
// file's name and its last extension. Text only; no file is touched.

#include <string>
#include <string_view>

namespace dedup {

// The characters that end a directory part: "/" on POSIX systems; on Windows "\\", "/"
// and the drive's ":".
#ifdef _WIN32
inline constexpr std::string_view kPathDelimiters = "\\/:";
#else
inline constexpr std::string_view kPathDelimiters = "/";
#endif

// Everything up to and including the last path delimiter; empty when there is none.
std::string ExtractFilePath(std::string_view path);

// The folder's path as ExtractFilePath gives one: ending in a delimiter ("tmp" -> "tmp/",
// "C:" stays), "" for "".
std::string FolderPath(std::string_view folder);

// The part of the path after its last delimiter.
std::string ExtractFileName(std::string_view path);

// The name without its last extension. Names shorter than two characters, names
// without a full stop and names whose only full stop is the first character come
// back unchanged ("a.b.c" -> "a.b", ".txt" -> ".txt").
std::string FileNameWithoutExt(std::string_view name);

// The text after the last full stop; empty when there is none or the name is shorter
// than two characters (".txt" -> "txt", "name." -> "").
std::string FileExtWithoutDot(std::string_view name);

// dir + FileNameWithoutExt(name) + "_out." + FileExtWithoutDot(name). The full stop is
// always there, so an input without extension gives a path ending in ".".
std::string OutputFileNameFor(std::string_view inputPath);

// The name the output file really gets on disk: like the file systems the naming rule
// was made for, a trailing full stop of the file name is dropped ("list_out." ->
// "list_out"). Any other path comes back unchanged.
std::string OutputFileOnDisk(std::string_view outputPath);

// The output a pass writes for inputPath when no other is named:
// OutputFileOnDisk(OutputFileNameFor(inputPath)).
std::string DefaultOutputPath(std::string_view inputPath);

}  // namespace dedup
