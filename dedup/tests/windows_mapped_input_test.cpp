// The input read in place on Windows: a file on a fixed disk is mapped rather than copied,
// nobody may change it while the mapping stands, and the mapping is gone once the file is
// closed and no text read in place is left, so that an output named as the input can
// replace it.

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "dedup/encoding/text_input.h"
#include "dedup/files/file_buffer.h"
#include "dedup/files/input_file.h"
#include "test_files.h"

namespace dedup {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

std::wstring Wide(const std::string& path) {
    return std::wstring(path.begin(), path.end());  // the test folders' paths are ASCII
}

// What kind of memory holds bytes: MEM_MAPPED for a file's view, MEM_PRIVATE for a copy.
DWORD MemoryKind(const char* bytes) {
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(bytes, &info, sizeof info) == 0) return 0;
    return info.Type;
}

struct KindCase {
    const char* name;
    std::string file;
    DWORD kind;
};

class WindowsMappedKindTest : public ::testing::TestWithParam<KindCase> {};

// The text of a file's bytes is read in place (the mark left out), wide text is copied
// as it is decoded.
TEST_P(WindowsMappedKindTest, TextAsItStandsIsReadInPlace) {
    TempDir dir;
    WriteFile(dir / "in.txt", GetParam().file);
    InputFile file(dir / "in.txt");
    TextInput input(file);
    const std::optional<FileBuffer> buffer = FileBuffer::ReadWhole(input, {}, uint64_t{1} << 30);
    ASSERT_TRUE(buffer);
    ASSERT_FALSE(buffer->Text().empty());
    EXPECT_EQ(MemoryKind(buffer->Text().data()), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowsMappedKindTest,
                         ::testing::Values(KindCase{"Lines", "b\na\nb\n", MEM_MAPPED},
                                           KindCase{"WithMark",
                                                    "\xEF\xBB\xBF"
                                                    "b\na\n",
                                                    MEM_MAPPED},
                                           KindCase{"CutAtNul", std::string("b\na\0c\n", 6),
                                                    MEM_MAPPED},
                                           KindCase{"Wide",
                                                    std::string("\xFF\xFE"
                                                                "b\0\n\0",
                                                                6),
                                                    MEM_PRIVATE}),
                         [](const auto& info) { return std::string(info.param.name); });

// While the file is mapped no other program may write, cut short or delete it; once it is
// closed, with its mapping, another file may take its name.
TEST(WindowsMappedInput, NobodyChangesItUntilItIsClosed) {
    TempDir dir;
    WriteFile(dir / "in.txt", "b\na\nb\n");
    WriteFile(dir / "new.txt", "new\n");
    InputFile file(dir / "in.txt");
    ASSERT_TRUE(file.Map());
    EXPECT_EQ(file.Mapped(), "b\na\nb\n");
    EXPECT_EQ(file.ReadInPlace(3), "b\na");
    EXPECT_EQ(file.ReadInPlace(100), "\nb\n");
    EXPECT_EQ(file.ReadInPlace(100), "");

    const HANDLE writer = CreateFileW(Wide(dir / "in.txt").c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    EXPECT_FALSE(DeleteFileW(Wide(dir / "in.txt").c_str()));
    EXPECT_FALSE(MoveFileExW(Wide(dir / "new.txt").c_str(), Wide(dir / "in.txt").c_str(),
                             MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(ReadFile(dir / "in.txt"), "b\na\nb\n");

    file.Close();
    EXPECT_TRUE(MoveFileExW(Wide(dir / "new.txt").c_str(), Wide(dir / "in.txt").c_str(),
                            MOVEFILE_REPLACE_EXISTING))
        << GetLastError();
    EXPECT_EQ(ReadFile(dir / "in.txt"), "new\n");
}

// A text read in place keeps the file mapped past the file's Close(): it reads on, and the
// file cannot be replaced until the text goes.
TEST(WindowsMappedInput, ATextReadInPlaceKeepsItsFileMapped) {
    TempDir dir;
    WriteFile(dir / "in.txt", "b\na\nb\n");
    WriteFile(dir / "new.txt", "new\n");
    std::optional<FileBuffer> buffer;
    {
        InputFile file(dir / "in.txt");
        TextInput input(file);
        buffer = FileBuffer::ReadWhole(input, {}, uint64_t{1} << 30);
        file.Close();
    }
    ASSERT_TRUE(buffer);
    EXPECT_EQ(MemoryKind(buffer->Text().data()), static_cast<DWORD>(MEM_MAPPED));
    EXPECT_EQ(buffer->Text(), "b\na\nb\n");
    EXPECT_FALSE(MoveFileExW(Wide(dir / "new.txt").c_str(), Wide(dir / "in.txt").c_str(),
                             MOVEFILE_REPLACE_EXISTING));
    buffer.reset();
    EXPECT_TRUE(MoveFileExW(Wide(dir / "new.txt").c_str(), Wide(dir / "in.txt").c_str(),
                            MOVEFILE_REPLACE_EXISTING))
        << GetLastError();
    EXPECT_EQ(ReadFile(dir / "in.txt"), "new\n");
}

// Read in place, then read again with Read from where reading stood.
TEST(WindowsMappedInput, ReadGoesOnWhereReadingInPlaceStopped) {
    TempDir dir;
    WriteFile(dir / "in.txt", "0123456789");
    InputFile file(dir / "in.txt");
    ASSERT_TRUE(file.Map());
    EXPECT_EQ(file.ReadInPlace(4), "0123");
    char rest[16] = {};
    EXPECT_EQ(file.Read(rest, sizeof rest), 6u);
    EXPECT_EQ(std::string(rest, 6), "456789");
}

// An empty file has nothing to map.
TEST(WindowsMappedInput, AnEmptyFileIsNotMapped) {
    TempDir dir;
    WriteFile(dir / "in.txt", "");
    InputFile file(dir / "in.txt");
    EXPECT_FALSE(file.Map());
}

}  // namespace
}  // namespace dedup
