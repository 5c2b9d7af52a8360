#pragma once
// The whole content of an input file in one block of memory, read in one go.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

    // The same for a file's text (a TextInput: anything with its Size, SizeIsExact and
    // Read), growing the buffer when the text's size was an estimate; nothing when the text
    // turns out longer than limit bytes. A template so that the files below the text need
    // not know it.
    template <typename TextSource>
    static std::optional<FileBuffer> ReadWhole(TextSource& text, const WorkTick& tick,
                                               uint64_t limit) {
        if (text.Size() > limit) return std::nullopt;
        return ReadAll([&text](char* into, size_t size,
                               const WorkTick& waiting) { return text.Read(into, size, waiting); },
                       text.Size(), text.SizeIsExact(), tick, limit);
    }

    std::string_view Text() const { return {data_, size_}; }

private:
    // Reads up to size bytes into into; 0 at the end. As InputFile::Read.
    using ReadPiece = std::function<size_t(char* into, size_t size, const WorkTick& waiting)>;
    static std::optional<FileBuffer> ReadAll(const ReadPiece& read, uint64_t size, bool sizeIsExact,
                                             const WorkTick& tick, uint64_t limit);
    void Grow(size_t capacity);

    char* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace dedup
