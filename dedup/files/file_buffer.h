#pragma once
// The whole content of an input file in one block of memory, read in one go: a copy, or the
// file's own mapping where the file lets itself be mapped (InputFile::Map).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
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
    // read as it goes (a tick may stop the read by throwing). These two copy the bytes:
    // the buffer may outlive the file.
    static FileBuffer ReadWhole(InputFile& file, const WorkTick& tick);

    // The same for a file's text (a TextInput: anything with its Size, SizeIsExact, Read,
    // MapFile and ReadInPlace), growing the buffer when the text's size was an estimate;
    // nothing when the text turns out longer than limit bytes. The text of a file that maps
    // (TextInput::MapFile: bytes as they are, on a fixed disk on Windows) is not copied:
    // the buffer is a view of the file's mapping and keeps it, past the file's Close(), so
    // that the file can be neither written nor replaced until the buffer goes. Either way
    // the text is read here, in pieces with a tick each (the mapping's pages come in as it
    // is looked through for a NUL). A template so that the files below the text need not
    // know it.
    template <typename TextSource>
    static std::optional<FileBuffer> ReadWhole(TextSource& text, const WorkTick& tick,
                                               uint64_t limit) {
        if (text.Size() > limit) return std::nullopt;
        if (std::shared_ptr<const void> mapping = text.MapFile()) {
            FileBuffer buffer =
                ReadInPlace([&text](size_t size) { return text.ReadInPlace(size); }, tick);
            buffer.mapping_ = std::move(mapping);
            return buffer;
        }
        return ReadAll([&text](char* into, size_t size,
                               const WorkTick& waiting) { return text.Read(into, size, waiting); },
                       text.Size(), text.SizeIsExact(), tick, limit);
    }

    // Read only: the memory may be a file's mapping.
    std::string_view Text() const { return {text_, size_}; }

private:
    // Reads up to size bytes into into; 0 at the end. As InputFile::Read.
    using ReadPiece = std::function<size_t(char* into, size_t size, const WorkTick& waiting)>;
    static std::optional<FileBuffer> ReadAll(const ReadPiece& read, uint64_t size, bool sizeIsExact,
                                             const WorkTick& tick, uint64_t limit);
    // Up to size bytes where they stand, each piece just after the one before; empty at the
    // end. As InputFile::ReadInPlace.
    using ReadPieceInPlace = std::function<std::string_view(size_t size)>;
    static FileBuffer ReadInPlace(const ReadPieceInPlace& read, const WorkTick& tick);
    // With bringIn, the room beyond what is read comes in at once, to be filled whole.
    void Grow(size_t capacity, bool bringIn);

    const char* text_ = nullptr;  // owned_, or the view of a mapping
    char* owned_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;                  // of owned_
    std::shared_ptr<const void> mapping_;  // what text_ views, when it is no copy
};

}  // namespace dedup
