#pragma once
// Standard input and output for a pass, which reads and writes files by name
// (standard_streams_<system>.cpp): text that is no file (a pipe, a terminal) is spilled
// into a file of the program's own for the pass to read; an output meant for standard
// output is written by the pass to a file of its own and then copied there. Neither file
// outlives what it is for, nor the program where the system allows it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "dedup/work_tick.h"

namespace dedup {

// What messages call the streams.
inline constexpr const char* kStandardInputName = "standard input";
inline constexpr const char* kStandardOutputName = "standard output";
inline constexpr const char* kStandardErrorName = "standard error";

// Makes sure the three standard streams are open before the program opens any file of its
// own, so that none of its files takes a stream's number and is read as standard input or
// handed what is meant for standard output. A stream the program was started without
// (closed, as with <&- or >&-) is opened on the system's null device and noted as closed:
// reading or writing it then fails as a closed descriptor does ("Cannot read file standard
// input: Bad file descriptor"). POSIX; on Windows a missing handle is never taken by a file
// the program opens, and reading or writing it fails alike. Call first thing in main.
void OpenStandardStreams();

// A stream an output goes to: standard output, or another descriptor of the process that
// the output's path names (-o /dev/stderr, /dev/fd/3), with what messages call it.
struct OutputStream {
    int descriptor = 1;  // as POSIX numbers them; on Windows 1 or 2, the standard handles
    std::string name = kStandardOutputName;
};

// The stream an output path names, or none for a path to a file: on Linux /dev/stdout,
// /dev/stderr, /dev/stdin, /dev/fd/N and /proc/self/fd/N (their folder taken as it
// resolves: "/dev/../dev/stdout" too), and a symbolic link that leads to one of them, name
// descriptors 1, 2, 0 and N, called "standard
// output", "standard error", "standard input" and by the path given for N. Call it before
// the program opens any file of its own, so that N is the caller's. Throws EInOutError
// "Cannot write file <name>: Bad file descriptor" for a descriptor that is not open for
// writing (or was closed when the program started); EFCreateError "Cannot create file
// <path>: It is not a regular file" for any other path in /dev or a folder under it (or a
// link that leads there), whose
// entries are the system's and never replaced. On Windows a reserved device name (CON, NUL,
// COM1, ... in any folder, with any extension) is refused alike, and no path names a stream.
std::optional<OutputStream> OutputStreamNamed(const std::string& path);

// The system's folder for temporary files, ending in its delimiter: $TMPDIR, else /tmp/;
// on Windows GetTempPath's.
std::string TemporaryFolder();

// A file the program fills and a pass then reads by Path(): standard input, or several
// inputs joined into one. Linux: unnamed (O_TMPFILE; where the file system has none,
// created and unlinked at once) and read through /proc/self/fd, so that nothing is left
// whatever ends the process. Without /proc, and on Windows (where the pass could not open
// a file marked to be deleted on close), a hidden ".nembrel-*.input" removed when the
// object goes, also after a stop. Either way it is gone when the object is.
class SpillFile {
public:
    // folder ends in its delimiter ("" for the current one). Throws EFCreateError "Cannot
    // create file <folder>.nembrel input: <reason>", or naming createdFor instead when given
    // (the output the spill is made beside: a missing folder is the output's to report).
    explicit SpillFile(const std::string& folder, const std::string& createdFor = "");
    ~SpillFile();
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    // Appends bytes. Throws EInOutError "Cannot write file <folder>.nembrel input: <reason>"
    // (a full disk, say).
    void Write(const char* bytes, size_t size);

    // Ends the writing; returns the path a pass opens the file by. Throws as Write.
    const std::string& Finish();

    // Bytes written so far.
    uint64_t Size() const { return size_; }

    // Gives the file the permission bits common to every input named to this call so far
    // (a path, or "" for standard input), so that an output made from several inputs gets
    // the most private of their modes, as an output made from one gets its input's. The
    // owner keeps the right to read it, which the pass needs. An input that is no regular
    // file (a pipe) or cannot be looked at has no bits to give. Throws EInOutError "Cannot
    // write file <folder>.nembrel input: <reason>" when the bits cannot be set. POSIX; on
    // Windows the folder's access rules apply and nothing changes.
    void NarrowPermissionsTo(const std::string& input);

private:
    std::string messageName_;  // "<folder>.nembrel input"
    std::string path_;
    std::string removeName_;  // the name to remove when the object goes; "" for none
    intptr_t handle_ = -1;
    uint64_t size_ = 0;
    unsigned permissions_ = 0777;  // those common to the inputs named so far
};

// Standard input as a file a pass can open by name, when it is one already: a regular file
// not read from yet ("/proc/self/fd/0"). "" for anything else (a pipe, a terminal, a file
// read part way; always on Windows): read it with ReadStandardInput then. Throws
// EInOutError "Cannot read file standard input: Bad file descriptor" when the program was
// started without standard input (see OpenStandardStreams).
std::string StandardInputPath();

// Reads up to size bytes from standard input, where it stands; returns how many, 0 at its
// end. While it waits for data it calls waiting(0) every few milliseconds: a tick that
// throws (a stop) ends the wait. Throws EInOutError "Cannot read file standard input:
// <reason>" ("Bad file descriptor" when the program was started without it).
size_t ReadStandardInput(char* into, size_t size, const WorkTick& waiting);

// Writes all of bytes to the stream, as they are (never translated as text). While a
// reader holds the write up (a full pipe nobody reads) it calls waiting(0) every few
// milliseconds: a tick that throws (a stop) ends the wait at once, and the reader keeps
// what it has got, which may end inside a line. Throws EInOutError "Cannot write file
// <name>: <reason>" ("Bad file descriptor" for a stream the program was started without).
void WriteStandardOutput(const char* bytes, size_t size, const WorkTick& waiting = {},
                         const OutputStream& stream = {});

// A name in the system's temporary folder for an output meant for a stream (standard output
// unless told): a pass writes its output there and CopyToStandardOutput sends it on.
// Nothing is made by the object itself; what a pass left by the name is removed when the
// object goes.
class StandardOutputFile {
public:
    // Throws EInOutError "Cannot write file <name>: Bad file descriptor" when the stream
    // cannot take the output (the program was started without it), before any pass runs.
    explicit StandardOutputFile(OutputStream stream = {});
    ~StandardOutputFile();
    StandardOutputFile(const StandardOutputFile&) = delete;
    StandardOutputFile& operator=(const StandardOutputFile&) = delete;

    // The path for PassOptions::outputPath.
    const std::string& Path() const { return path_; }

    // What messages call where the output goes.
    const std::string& StreamName() const { return stream_.name; }

    // Opens the file a pass has written, removes its name at once (the open file keeps
    // the data until it is closed) and copies it to the stream, calling tick with the
    // bytes copied, and while the stream's reader holds a write up (a tick that throws
    // ends the copy at once). Throws EFOpenError "Cannot open file <path>", EInOutError
    // "Cannot read file <path>: <reason>" or "Cannot write file <name>: <reason>".
    void CopyToStandardOutput(const WorkTick& tick = {});

private:
    OutputStream stream_;
    std::string path_;
};

}  // namespace dedup
