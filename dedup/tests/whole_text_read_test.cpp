// A file's text read whole, as the pass reads it before counting: the same bytes whether
// they are copied or read in place from the file's mapping (Windows), cut at a NUL, without
// the mark, its first line end found, the reading seen by its tick and stopped by it.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dedup/encoding/text_input.h"
#include "dedup/exceptions.h"
#include "dedup/files/file_buffer.h"
#include "dedup/files/input_file.h"
#include "test_files.h"

namespace dedup {
namespace {

using testing::TempDir;
using testing::WriteFile;

// The size of the pieces a whole text is read in.
constexpr size_t kPiece = size_t{8} << 20;

std::string Lines(size_t bytes) {
    std::string text;
    for (size_t i = 0; text.size() < bytes; ++i) text += "line " + std::to_string(i) + "\n";
    text.resize(bytes);
    return text;
}

struct WholeTextCase {
    const char* name;
    std::string file;
    std::string text;  // what the pass is to read
    std::optional<uint64_t> nulAt;
    std::string firstLineEnd;
};

std::vector<WholeTextCase> WholeTextCases() {
    const std::string bom = "\xEF\xBB\xBF";
    const std::string large = Lines(kPiece + 4096);
    // The first line end: a CR at the end of the first piece, its LF at the next one's start.
    const std::string crAtEnd = std::string(kPiece - 1, 'x') + "\r\n" + Lines(1000);
    return {
        {"Lines", "b\na\nb\n", "b\na\nb\n", std::nullopt, "\n"},
        {"ShorterThanTheFirstLook", "ab", "ab", std::nullopt, ""},
        {"Empty", "", "", std::nullopt, ""},
        {"MarkLeftOut", bom + "x\r\ny\r\n", "x\r\ny\r\n", std::nullopt, "\r\n"},
        {"NulAmongTheFirstBytes", std::string("ab\ncd\0ef\n", 9), "ab\ncd", 5, "\n"},
        {"NulAfterTheMark", bom + std::string("a\rb\0c\n", 6), "a\rb", 6, "\r"},
        {"NulInTheSecondPiece", large + std::string("\0tail\n", 6), large, large.size(), "\n"},
        {"LargeWithMark", bom + large, large, std::nullopt, "\n"},
        {"LineEndAcrossPieces", bom + crAtEnd, crAtEnd, std::nullopt, "\r\n"},
        {"Wide",
         std::string("\xFF\xFE"
                     "a\0\r\0\n\0b\0",
                     10),
         "a\r\nb", std::nullopt, "\r\n"},
        {"WideCutAtNul",
         std::string("\xFF\xFE"
                     "a\0\n\0\0\0b\0",
                     10),
         "a\n", 6, "\n"},
    };
}

class WholeTextTest : public ::testing::TestWithParam<WholeTextCase> {};

TEST_P(WholeTextTest, ReadsTheTextAsItStands) {
    const WholeTextCase& c = GetParam();
    TempDir dir;
    WriteFile(dir / "in.txt", c.file);
    InputFile file(dir / "in.txt");
    TextInput input(file);
    uint64_t ticked = 0;
    int ticks = 0;
    const std::optional<FileBuffer> buffer = FileBuffer::ReadWhole(
        input,
        [&](uint64_t bytes) {
            ticked += bytes;
            ++ticks;
        },
        uint64_t{1} << 30);
    ASSERT_TRUE(buffer);
    EXPECT_TRUE(buffer->Text() == c.text) << buffer->Text().size() << " bytes";
    EXPECT_EQ(ticked, c.text.size());
    EXPECT_GE(ticks, static_cast<int>(c.text.size() / kPiece));
    EXPECT_EQ(input.NulAt(), c.nulAt);
    EXPECT_EQ(input.FirstLineEnd(), c.firstLineEnd);
}

INSTANTIATE_TEST_SUITE_P(Cases, WholeTextTest, ::testing::ValuesIn(WholeTextCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Read in place or copied, the file is read again from its start as the pass does when the
// lines do not fit after all and go to disk.
TEST(WholeText, ReadsAgainAfterARewind) {
    TempDir dir;
    const std::string text = Lines(kPiece + 100);
    WriteFile(dir / "in.txt", "\xEF\xBB\xBF" + text);
    InputFile file(dir / "in.txt");
    TextInput input(file);
    {
        const std::optional<FileBuffer> buffer =
            FileBuffer::ReadWhole(input, {}, uint64_t{1} << 30);
        ASSERT_TRUE(buffer);
        EXPECT_TRUE(buffer->Text() == text);
    }
    input.Rewind();
    std::string again(text.size() + 1, '\0');
    size_t got = 0;
    for (size_t more; (more = input.Read(again.data() + got, again.size() - got)) != 0;)
        got += more;
    again.resize(got);
    EXPECT_TRUE(again == text);
}

// A tick that stops ends the read.
TEST(WholeText, AStopEndsTheRead) {
    TempDir dir;
    WriteFile(dir / "in.txt", Lines(3 * kPiece));
    InputFile file(dir / "in.txt");
    TextInput input(file);
    uint64_t ticked = 0;
    EXPECT_THROW(FileBuffer::ReadWhole(
                     input,
                     [&](uint64_t bytes) {
                         ticked += bytes;
                         throw EAbort();
                     },
                     uint64_t{1} << 30),
                 EAbort);
    EXPECT_EQ(ticked, kPiece);
}

// A text larger than the limit is not read.
TEST(WholeText, NothingBeyondTheLimit) {
    TempDir dir;
    WriteFile(dir / "in.txt", "b\na\n");
    InputFile file(dir / "in.txt");
    TextInput input(file);
    EXPECT_FALSE(FileBuffer::ReadWhole(input, {}, 3));
}

}  // namespace
}  // namespace dedup
