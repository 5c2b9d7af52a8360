#pragma once
// Sorted runs of distinct lines with their counts, one after another in a scratch file.
// A record is the count and a flag for pure-ASCII lines (count * 2 + flag), the line's
// length, both as base-128 varints, then the line's bytes.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dedup/files/scratch_file.h"

namespace dedup {

// Where a run lies in its file.
struct RunExtent {
    uint64_t begin = 0;
    uint64_t end = 0;
    std::vector<uint64_t> marks;  // where every markEvery-th record begins, the first included
};

// Appends records to a file through a buffer; write failures throw as ScratchFile::Write.
class RunWriter {
public:
    // Marks where every markEvery-th record of a run begins.
    RunWriter(ScratchFile& file, size_t bufferBytes, uint64_t markEvery);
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
    const uint64_t markEvery_;
    uint64_t records_ = 0;
    std::vector<uint64_t> marks_;
};

// Reads the records of one run in order, through a buffer that grows for a longer line;
// read failures throw as ScratchFile::ReadAt, and a run cut short (the file changed under
// the pass) throws EInOutError "Cannot read file <folder>.nembrel run: Unexpected end of
// file".
class RunReader {
public:
    // Reads the records in [begin, end) of file, which must start at a record. With
    // releaseBehind, the disk space of what has been read is handed back as reading goes
    // on (in whole steps of 64 KiB within the range): for a reader that alone reads its range,
    // once, as a merge does.
    RunReader(ScratchFile& file, uint64_t begin, uint64_t end, size_t bufferBytes,
              bool releaseBehind = false);

    // Moves to the next record; false at the end of the run. The line read before
    // is then no longer valid.
    bool Next();
    std::string_view Line() const { return line_; }
    uint64_t Count() const { return count_; }
    bool Ascii() const { return ascii_; }
    // Where the record read last begins in the file.
    uint64_t RecordOffset() const { return record_; }
    // Bytes of the record read last in the file: its count, its length and its line.
    uint64_t RecordSize() const { return next_ - (filled_ - at_) - record_; }
    // Bytes of the run consumed so far.
    uint64_t Consumed() const { return next_ - begin_ - (filled_ - at_); }

private:
    bool Ensure(size_t bytes);
    void ReleaseBehind();
    bool ReadVarint(uint64_t& value);

    ScratchFile& file_;
    const uint64_t begin_, end_;
    uint64_t next_;  // file offset of the first byte not yet in the buffer
    std::unique_ptr<char[]> buffer_;
    size_t capacity_;
    size_t at_ = 0, filled_ = 0;
    std::string_view line_;
    uint64_t record_ = 0;
    uint64_t released_;  // where the next release starts; none when past end_
    uint64_t count_ = 0;
    bool ascii_ = false;
};

}  // namespace dedup
