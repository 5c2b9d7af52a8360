#pragma once
// Sorted runs of distinct lines with their counts, one after another in a scratch file.
// A record is the count and a flag for pure-ASCII lines (count * 2 + flag), the line's
// length, both as base-128 varints, then the line's bytes. Runs of groups (withGroups) add
// the position of the group's first occurrence, then its first occurrence as it stood: its
// length + 1 and its bytes, or 0 when it is the line itself.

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
    RunWriter(ScratchFile& file, size_t bufferBytes, uint64_t markEvery, bool withGroups = false);
    ~RunWriter() = default;

    // Starts a run at the end of the file.
    void BeginRun();
    // position and first are written only withGroups; first is the line itself when null.
    void Add(std::string_view line, uint64_t count, bool ascii, uint64_t position = 0,
             const char* first = nullptr, size_t firstSize = 0);
    // Flushes and returns where the run begun by BeginRun lies.
    RunExtent EndRun();

private:
    void Flush();
    void Put(std::string_view bytes);

    ScratchFile& file_;
    std::unique_ptr<char[]> buffer_;
    size_t capacity_;
    size_t used_ = 0;
    uint64_t begin_ = 0;
    const uint64_t markEvery_;
    const bool withGroups_;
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
              bool releaseBehind = false, bool withGroups = false);

    // Moves to the next record; false at the end of the run. The line read before
    // is then no longer valid.
    bool Next();
    std::string_view Line() const { return line_; }
    uint64_t Count() const { return count_; }
    bool Ascii() const { return ascii_; }
    // Of runs of groups: where the first occurrence stands, and it as it stood.
    uint64_t Position() const { return position_; }
    std::string_view First() const { return hasFirst_ ? first_ : line_; }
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
    // Reads a varint that starts after bytes past the record's start at at_, moving after on.
    bool ReadVarintAt(size_t& after, uint64_t& value);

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
    const bool withGroups_;
    uint64_t position_ = 0;
    std::string_view first_;
    bool hasFirst_ = false;
};

}  // namespace dedup
