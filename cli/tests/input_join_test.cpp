#include "cli/input_join.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <utility>

namespace cli {
namespace {

using dedup::TextEncoding;
using namespace std::string_literals;

struct JoinCase {
    JoinCase(std::vector<std::string> inputs, std::string joined = {}, std::string error = {},
             bool header = false, std::optional<TextEncoding> unmarked = std::nullopt)
        : inputs(std::move(inputs)),
          joined(std::move(joined)),
          error(std::move(error)),
          header(header),
          unmarked(unmarked) {}

    std::vector<std::string> inputs;  // named "1.txt", "2.txt", ...
    std::string joined;               // or the error
    std::string error;
    bool header;
    std::optional<TextEncoding> unmarked;  // as --encoding names it; none: found
};

void PrintTo(const JoinCase& c, std::ostream* os) {
    for (const std::string& input : c.inputs) *os << ::testing::PrintToString(input) << " ";
}

// Joins the inputs, each given in pieces of pieceSize bytes; calls ended(joiner, input)
// after each input.
std::string Joined(const JoinCase& c, size_t pieceSize,
                   const std::function<void(const InputJoiner&, size_t)>& ended = {}) {
    std::string joined;
    InputJoiner joiner(c.unmarked, c.header,
                       [&joined](const char* bytes, size_t size) { joined.append(bytes, size); });
    for (size_t i = 0; i < c.inputs.size(); ++i) {
        joiner.Begin(std::to_string(i + 1) + ".txt");
        const std::string& input = c.inputs[i];
        for (size_t at = 0; at < input.size() && !joiner.InputEnded(); at += pieceSize)
            joiner.Add(input.data() + at, std::min(pieceSize, input.size() - at));
        joiner.End();
        if (ended) ended(joiner, i);
    }
    return joined;
}

class InputJoinerTest : public ::testing::TestWithParam<JoinCase> {};

// Whole, and byte by byte: a mark, a unit or a CR LF split between pieces reads the same.
TEST_P(InputJoinerTest, JoinsInputsIntoOneText) {
    for (const size_t pieceSize : {size_t{1}, size_t{3}, size_t{1} << 20}) {
        SCOPED_TRACE(pieceSize);
        if (GetParam().error.empty()) {
            EXPECT_EQ(Joined(GetParam(), pieceSize), GetParam().joined);
            continue;
        }
        try {
            Joined(GetParam(), pieceSize);
            ADD_FAILURE() << "joined";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), GetParam().error);
        }
    }
}

const std::string kUtf8Mark = "\xEF\xBB\xBF";
const std::string kUtf16LeMark = "\xFF\xFE";

// UTF-16 text of ASCII characters, in either byte order.
std::string Utf16(const std::string& ascii, bool bigEndian = false) {
    std::string wide;
    for (const char c : ascii) wide += bigEndian ? "\0"s + c : std::string(1, c) + '\0';
    return wide;
}

// Unmarked UTF-16LE text whose first KiB reads as such; a control character after it.
const std::string kLongUtf16 = Utf16("a\n" + std::string(600, 'x') + "\x01\n");

INSTANTIATE_TEST_SUITE_P(
    Cases, InputJoinerTest,
    ::testing::Values(
        // Bytes as they are; a last line without its end gets an LF, one with it none.
        JoinCase{{"b\r\na", "a\nc\r"}, "b\r\na\na\nc\r"}, JoinCase{{"", "a", ""}, "a\n"},
        JoinCase{{"", ""}, ""},
        // The first input's mark stays; a later one's goes. A UTF-8 mark and none join.
        JoinCase{{kUtf8Mark + "a\n", kUtf8Mark + "b\n", "c"}, kUtf8Mark + "a\nb\nc\n"},
        JoinCase{{"a\n", kUtf8Mark + "b"}, "a\nb\n"},
        JoinCase{{kUtf16LeMark + Utf16("a"), kUtf16LeMark + Utf16("b\r\n")},
                 kUtf16LeMark + Utf16("a\nb\r\n")},
        JoinCase{{"\xFE\xFF" + Utf16("a", true), "\xFE\xFF" + Utf16("b", true)},
                 "\xFE\xFF" + Utf16("a\nb\n", true)},
        JoinCase{{"\xFF\xFE\0\0"s + "a\0\0\0"s, "\xFF\xFE\0\0"s}, "\xFF\xFE\0\0a\0\0\0\n\0\0\0"s},
        // The first input with bytes decides: an empty one before it takes no part.
        JoinCase{{"", kUtf16LeMark + Utf16("a")}, kUtf16LeMark + Utf16("a\n")},
        // Unmarked inputs read as --encoding says.
        JoinCase{{Utf16("a"), kUtf16LeMark + Utf16("b")},
                 Utf16("a\nb\n"),
                 "",
                 false,
                 TextEncoding::Utf16Le},
        // Else as their first KiB shows, as a pass reads each alone: unmarked UTF-16 joins
        // marked UTF-16, before or after it, and the first input's mark, or none, stays.
        JoinCase{{Utf16("a\n"), kUtf16LeMark + Utf16("b"), Utf16("c\r\n")}, Utf16("a\nb\nc\r\n")},
        JoinCase{{kUtf16LeMark + Utf16("a"), Utf16("b\n")}, kUtf16LeMark + Utf16("a\nb\n")},
        JoinCase{{kLongUtf16, Utf16("b\n")}, kLongUtf16 + Utf16("b\n")},
        JoinCase{{"\xFE\xFF" + Utf16("a", true), Utf16("b\n", true)},
                 "\xFE\xFF" + Utf16("a\nb\n", true)},
        // A character set named: no input is looked at, UTF-16 or not; its text ends at its
        // first NUL byte.
        JoinCase{{Utf16("a\n"), "b\n"}, "a\nb\n", "", false, TextEncoding::Unmarked},
        // Text that does not read as UTF-16 is its bytes: an odd byte in a whole input.
        JoinCase{{"b\n", Utf16("a\n") + "c"}, "b\na\n"},
        // An odd byte at a wide input's end reads as U+FFFD, then the line ends.
        JoinCase{{kUtf16LeMark + Utf16("a") + "b", Utf16("c")},
                 kUtf16LeMark + Utf16("a") + "\xFD\xFF" + Utf16("\nc\n"),
                 "",
                 false,
                 TextEncoding::Utf16Le},
        // An input ends at its U+0000; the next is still read.
        JoinCase{{"a\nb\0c\n"s, "d"}, "a\nb\nd\n"},
        JoinCase{{kUtf16LeMark + Utf16("a\0b"s), kUtf16LeMark + Utf16("c")},
                 kUtf16LeMark + Utf16("a\nc\n")},
        JoinCase{{"\0a"s, "b"}, "b\n"},
        // With a header: the first input's first line stays, the others' go, whatever
        // ends them (CR, LF, CR LF).
        JoinCase{{"h\nb\na", "h\r\nc\n", "h\rd", "h\n", "h"}, "h\nb\na\nc\nd\n", "", true},
        JoinCase{{kUtf16LeMark + Utf16("h\r\na"), kUtf16LeMark + Utf16("h\r\nb")},
                 kUtf16LeMark + Utf16("h\r\na\nb\n"),
                 "",
                 true},
        // The header is the first line of the first input that has one: an input with no
        // text (empty, a mark alone, a U+0000 first) has none, and the next one's counts.
        JoinCase{{"", "h\na", "h\nb"}, "h\na\nb\n", "", true},
        JoinCase{{kUtf8Mark, "", "h\na", "h\nb"}, kUtf8Mark + "h\na\nb\n", "", true},
        JoinCase{{"\0x"s, "h\na", "h"}, "h\na\n", "", true},
        JoinCase{{"\n", "h\na"}, "\na\n", "", true},
        JoinCase{{"h", "\r\n\r\nb"}, "h\n\r\nb\n", "", true},
        // Another encoding is refused, naming both inputs.
        JoinCase{{kUtf8Mark + "a", kUtf16LeMark + Utf16("b")},
                 "",
                 "Cannot write 1.txt and 2.txt into one output: 1.txt is UTF-8, 2.txt is "
                 "UTF-16LE"},
        JoinCase{{"", "a", "\xFE\xFF"},
                 "",
                 "Cannot write 2.txt and 3.txt into one output: 2.txt has no byte-order mark, "
                 "3.txt is UTF-16BE"},
        JoinCase{{kUtf16LeMark + Utf16("a"), "\xFF\xFE\0\0"s},
                 "",
                 "Cannot write 1.txt and 2.txt into one output: 1.txt is UTF-16LE, 2.txt is "
                 "UTF-32LE"},
        JoinCase{{kUtf16LeMark + Utf16("a"), "b"},
                 "",
                 "Cannot write 1.txt and 2.txt into one output: 1.txt is UTF-16LE, 2.txt has "
                 "no byte-order mark"},
        JoinCase{{Utf16("a\n"), "b\n"},
                 "",
                 "Cannot write 1.txt and 2.txt into one output: 1.txt is UTF-16LE, 2.txt has "
                 "no byte-order mark"},
        JoinCase{{"b\n", Utf16("a\n")},
                 "",
                 "Cannot write 1.txt and 2.txt into one output: 1.txt has no byte-order mark, "
                 "2.txt is UTF-16LE"},
        JoinCase{{Utf16("a\n", true), Utf16("b\n")},
                 "",
                 "Cannot write 1.txt and 2.txt into one output: 1.txt is UTF-16BE, 2.txt is "
                 "UTF-16LE"}));

// Where an input's text ended at its U+0000: the offset in the input, its mark counted,
// and the bytes after the U+0000.
struct NulEnd {
    uint64_t at = 0;
    uint64_t after = 0;

    bool operator==(const NulEnd&) const = default;
};

void PrintTo(const NulEnd& end, std::ostream* os) {
    *os << "at " << end.at << ", " << end.after << " after";
}

struct NulCase {
    JoinCase join;                            // joined is not checked
    std::vector<std::optional<NulEnd>> ends;  // of each input
};

void PrintTo(const NulCase& c, std::ostream* os) {
    PrintTo(c.join, os);
}

class InputJoinerNulTest : public ::testing::TestWithParam<NulCase> {};

TEST_P(InputJoinerNulTest, TellsWhereEachInputEnded) {
    for (const size_t pieceSize : {size_t{1}, size_t{3}, size_t{1} << 20}) {
        SCOPED_TRACE(pieceSize);
        std::vector<std::optional<NulEnd>> ends;
        Joined(GetParam().join, pieceSize, [&](const InputJoiner& joiner, size_t input) {
            const uint64_t size = GetParam().join.inputs[input].size();
            ends.push_back(joiner.NulAt()
                               ? std::optional(NulEnd{*joiner.NulAt(), joiner.BytesAfterNul(size)})
                               : std::nullopt);
        });
        EXPECT_EQ(ends, GetParam().ends);
    }
}

const std::string kUtf32LeMark = "\xFF\xFE\0\0"s;

INSTANTIATE_TEST_SUITE_P(
    Cases, InputJoinerNulTest,
    ::testing::Values(
        // Bytes, with a UTF-8 mark or none; one input with no NUL, one ending at it.
        NulCase{{{"ab\0cd"s, "a\n", kUtf8Mark + "a\0"s, "a\n\0"s}},
                {NulEnd{2, 2}, std::nullopt, NulEnd{4, 0}, NulEnd{2, 0}}},
        NulCase{{{"\0"s, "x\n" + std::string(2000, 'y') + "\0zz"s}},
                {NulEnd{0, 0}, NulEnd{2002, 2}}},
        // Wide text: a zero unit, after the mark; zero bytes in other units are none.
        NulCase{{{kUtf16LeMark + Utf16("a\0bc"s), kUtf16LeMark + "a\0\0b"s}},
                {NulEnd{4, 4}, std::nullopt}},
        NulCase{{{kUtf32LeMark + "a\0\0\0\0\0\0\0b\0\0\0"s}}, {NulEnd{8, 4}}},
        // Unmarked UTF-16 found as such (its first KiB holds no U+0000: one there makes it
        // bytes), or named.
        NulCase{{{Utf16("a\n" + std::string(600, 'x') + "\0b"s)}}, {NulEnd{1204, 2}}},
        NulCase{{{Utf16("a\0\n"s)}}, {NulEnd{1, 4}}},
        NulCase{{{Utf16("a\0b"s)}, "", "", false, TextEncoding::Utf16Le}, {NulEnd{2, 2}}},
        // Within a first line dropped under a header.
        NulCase{{{"h\n", "h\0x"s}, "", "", true}, {std::nullopt, NulEnd{1, 1}}}));

// The encoding a pass over the joined text must be told: the one found for unmarked text.
TEST(InputJoinerEncodingTest, NamesTheEncodingFoundWithoutAMark) {
    const struct {
        JoinCase join;
        std::string name;
    } cases[] = {
        {{{Utf16("a\n"), kUtf16LeMark + Utf16("b")}}, "UTF-16LE"},
        {{{"", Utf16("a\n", true)}}, "UTF-16BE"},
        {{{kUtf16LeMark + Utf16("a"), Utf16("b\n")}}, ""},
        {{{Utf16("a")}, "", "", false, TextEncoding::Utf16Le}, ""},
        {{{"a\n"}}, ""},
        {{{""}}, ""},
    };
    for (const auto& c : cases) {
        std::string name;
        Joined(c.join, 1 << 20,
               [&](const InputJoiner& joiner, size_t) { name = joiner.FoundEncodingName(); });
        EXPECT_EQ(name, c.name) << ::testing::PrintToString(c.join.inputs);
    }
}

}  // namespace
}  // namespace cli
