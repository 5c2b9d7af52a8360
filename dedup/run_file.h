#pragma once
// Sorted runs of distinct lines with their counts, one after another in a scratch file.
// A record is the count and a flag for pure-ASCII lines (count * 2 + flag), the line's
// length, both as base-128 varints, then the line's bytes.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "scratch_file.h"

namespace dedup {

// Where a run lies in its file.
struct RunExtent {
    uint64_t begin = 0;
    uint64_t end = 0;
};

// Appends records to a file through a buffer; write failures throw as ScratchFile::Write.
class RunWriter {
public:
    RunWriter(ScratchFile& file, size_t bufferBytes);
    ~RunWriter() = default;

    // Starts a run at the end of the file.
    void BeginRun();
    void Add(std::string_view line, uint64_t count, bool ascii);
    // Flushes and returns where the run begun by BeginRun lies.
    RunExtent EndRun();

private:
    void Flush();

    ScratchFile& file_;
    std::unique_ptr<char[]> buffer_;
    size_t capacity_;
    size_t used_ = 0;
    uint64_t begin_ = 0;
};

// Reads the records of one run in order, through a buffer that grows for a longer line;
// read failures throw as ScratchFile::ReadAt.
class RunReader {
public:
    RunReader(ScratchFile& file, RunExtent extent, size_t bufferBytes);

    // Moves to the next record; false at the end of the run. The line read before
    // is then no longer valid.
    bool Next();
    std::string_view Line() const { return line_; }
    uint64_t Count() const { return count_; }
    bool Ascii() const { return ascii_; }
    // Bytes of the run consumed so far.
    uint64_t Consumed() const { return next_ - extent_.begin - (filled_ - at_); }

private:
    bool Ensure(size_t bytes);
    bool ReadVarint(uint64_t& value);

    ScratchFile& file_;
    RunExtent extent_;
    uint64_t next_;  // file offset of the first byte not yet in the buffer
    std::unique_ptr<char[]> buffer_;
    size_t capacity_;
    size_t at_ = 0, filled_ = 0;
    std::string_view line_;
    uint64_t count_ = 0;
    bool ascii_ = false;
};

}  // namespace dedup
