#pragma once
// Every text the user can see in the error box, built in one place so that wording stays
// the same wherever a failure is raised.

#include <cstdint>
#include <string>

namespace dedup::messages {

// "Cannot open file <path>"
std::string CannotOpenFile(const std::string& path);

// "Cannot open file <path>: <reason>", the reason from the error number ("No such file or
// directory", "Permission denied").
std::string CannotOpenFile(const std::string& path, int error);

// "Cannot open file <path>: Is a directory" (the system's text for EISDIR, as the create
// failure says it), for a folder named where a list was expected.
std::string InputIsFolder(const std::string& path);

// "Cannot open file <path>: It is not a regular file", for a device, a FIFO or a socket.
std::string InputIsNotAFile(const std::string& path);

// "Cannot create file <path>"
std::string CannotCreateFile(const std::string& path);

// "Cannot create file <path>: <reason>", the reason from the error number.
std::string CannotCreateFile(const std::string& path, int error);

// "Cannot create file <path>: It is not a regular file", for a device, a FIFO or a socket
// standing at the output's name: it is never replaced by a file.
std::string OutputIsNotAFile(const std::string& path);

// "Cannot create file <path>: It is the input file", for an output name that leads to the
// input itself (through a link): writing it would replace the user's list.
std::string OutputIsInput(const std::string& path);

// "Cannot create file <path>: It is the input, whose text ends at a NUL at byte <offset>;
// <after> bytes after it would be lost", for an output that would replace its own input
// read only up to a NUL.
std::string OutputWouldCutInput(const std::string& path, uint64_t offset, uint64_t after);
// "<name>: the text ends at a NUL at byte <offset>; <after> bytes after it are not read",
// a note on an input whose text ended before its end (offsets count from 0).
std::string TextEndsAtNul(const std::string& name, uint64_t offset, uint64_t after);
// "<name>: the text ends at a NUL at byte <offset>; what follows it is not read", the same
// for a stream whose rest is never read.
std::string StreamEndsAtNul(const std::string& name, uint64_t offset);
// "the locale <name> has no collation here: lines are sorted by the root collation", a
// note on a locale that the collation does not know (CollationKnowsLocale).
std::string UnknownCollationLocale(const std::string& name);

// "Cannot create file <output>: It is also the input <input>", for an output name that
// leads to another input of the same run: it would be replaced before it is read.
std::string OutputIsAlsoInput(const std::string& output, const std::string& input);

// "Cannot create file <output>: It is also the output of <input>", for an output name that
// leads to the output of an earlier input of the same run ("a" and "a." both give "a_out"),
// which it would silently replace.
std::string OutputIsAlsoOutputOf(const std::string& output, const std::string& input);

// "Cannot read file <path>: <reason>", the reason from the error number.
std::string CannotReadFile(const std::string& path, int error);

// "Cannot write file <path>: <reason>", the reason from the error number.
std::string CannotWriteFile(const std::string& path, int error);

// "Cannot read file <path>: Unexpected end of file", for a file that holds less than was
// written to it.
std::string FileEndedEarly(const std::string& path);

// "Cannot sort lines: <call> failed with error <code>", when the system's collation (call,
// the function refused) fails with that error code.
std::string CannotSortLines(const std::string& call, uint32_t error);

// The name that stands for the pass's unnamed sorted runs in folder (the output's
// folder, ending in its delimiter, "" for the current one): "<full folder>.nembrel run",
// the folder made full from the current one when it is relative.
std::string RunFileName(const std::string& folder);

// "Unable to insert a line"
std::string UnableToInsertLine();

// "List index out of bounds (<index>)"
std::string ListIndexOutOfBounds(int64_t index);

// "Operation aborted": never shown, the error box drops an abort.
std::string OperationAborted();

}  // namespace dedup::messages
