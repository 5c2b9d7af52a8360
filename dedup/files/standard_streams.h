#pragma once
// Standard input and output for a pass, which reads and writes files by name
// (standard_streams_<system>.cpp): text that is no file (a pipe, a terminal) is spilled
// into a file of the program's own for the pass to read; an output meant for standard
// output is written by the pass to a file of its own and then copied there. Neither file
// outlives what it is for, nor the program where the system allows it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "dedup/work_tick.h"

namespace dedup {

// What messages call the two streams.
inline constexpr const char* kStandardInputName = "standard input";
inline constexpr const char* kStandardOutputName = "standard output";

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

private:
    std::string messageName_;  // "<folder>.nembrel input"
    std::string path_;
    std::string removeName_;  // the name to remove when the object goes; "" for none
    intptr_t handle_ = -1;
    uint64_t size_ = 0;
};

// Standard input as a file a pass can open by name, when it is one already: a regular file
// not read from yet ("/proc/self/fd/0"). "" for anything else (a pipe, a terminal, a file
// read part way; always on Windows): read it with ReadStandardInput then.
std::string StandardInputPath();

// Reads up to size bytes from standard input, where it stands; returns how many, 0 at its
// end. While it waits for data it calls waiting(0) every few milliseconds: a tick that
// throws (a stop) ends the wait. Throws EInOutError "Cannot read file standard input:
// <reason>".
size_t ReadStandardInput(char* into, size_t size, const WorkTick& waiting);

// Writes all of bytes to standard output, as they are (never translated as text). Throws
// EInOutError "Cannot write file standard output: <reason>".
void WriteStandardOutput(const char* bytes, size_t size);

// A name in the system's temporary folder for an output meant for standard output: a pass
// writes its output there and CopyToStandardOutput sends it on. Nothing is made by the
// object itself; what a pass left by the name is removed when the object goes.
class StandardOutputFile {
public:
    StandardOutputFile();
    ~StandardOutputFile();
    StandardOutputFile(const StandardOutputFile&) = delete;
    StandardOutputFile& operator=(const StandardOutputFile&) = delete;

    // The path for PassOptions::outputPath.
    const std::string& Path() const { return path_; }

    // Opens the file a pass has written, removes its name at once (the open file keeps
    // the data until it is closed) and copies it to standard output, calling tick with
    // the bytes copied. Throws EFOpenError "Cannot open file <path>", EInOutError "Cannot
    // read file <path>: <reason>" or "Cannot write file standard output: <reason>".
    void CopyToStandardOutput(const WorkTick& tick = {});

private:
    std::string path_;
};

}  // namespace dedup
