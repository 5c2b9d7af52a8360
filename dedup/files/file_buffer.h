#pragma once
// The whole content of an input file in one block of memory, read in one go.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dedup/encoding/text_input.h"
#include "dedup/files/input_file.h"
#include "dedup/work_tick.h"

namespace dedup {

class FileBuffer {
public:
    FileBuffer() = default;
    FileBuffer(FileBuffer&& other) noexcept;
    FileBuffer& operator=(FileBuffer&& other) noexcept;
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;
    ~FileBuffer();

    // Reads the regular file at path, as many bytes as it held when it was opened (a
    // file that grows meanwhile is cut there; one that shrinks ends where reading
    // stopped). Throws EFOpenError "Cannot open file <path>: <reason>" when the file cannot
    // be opened or is not a regular file (a directory, a FIFO, a device: never waits on
    // one), EInOutError on a read error and EOutOfResources "Unable to insert a line"
    // when memory runs out.
    static FileBuffer ReadWhole(const std::string& path);

    // The same for an opened file, from its current position, calling tick with the bytes
    // read as it goes (a tick may stop the read by throwing).
    static FileBuffer ReadWhole(InputFile& file, const WorkTick& tick);

    // The same for a file's text, growing the buffer when the text's size was an estimate;
    // nothing when the text turns out longer than limit bytes.
    static std::optional<FileBuffer> ReadWhole(TextInput& text, const WorkTick& tick,
                                               uint64_t limit);

    std::string_view Text() const { return {data_, size_}; }

private:
    template <typename Source>
    static std::optional<FileBuffer> ReadAll(Source& source, uint64_t size, bool sizeIsExact,
                                             const WorkTick& tick, uint64_t limit);
    void Grow(size_t capacity);

    char* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace dedup
