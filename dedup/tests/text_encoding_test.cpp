// Text as other programs save it: a byte-order mark decides the encoding, UTF-16 and UTF-32
// are read as the same lines in UTF-8 would be, and the output is written back in kind.
// The expected bytes are encoded here, by hand, not by the code under test.

#include "dedup/encoding/text_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dedup/dedup_pass.h"
#include "dedup/encoding/text_end.h"
#include "dedup/encoding/text_input.h"
#include "dedup/encoding/wide_decoder.h"
#include "test_files.h"

namespace dedup {
namespace {

using testing::ReadFile;
using testing::ScopedLocale;
using testing::TempDir;
using testing::WriteFile;

// Code points in an encoding, without a mark; UTF-16 pairs its surrogates, and units given
// as surrogates stand as they are (unpaired ones included).
std::string Encode(const std::u32string& text, TextEncoding encoding) {
    std::string out;
    const auto unit16 = [&](char32_t u) {
        const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
        if (encoding == TextEncoding::Utf16Le)
            out += {low, high};
        else
            out += {high, low};
    };
    for (const char32_t c : text) {
        switch (encoding) {
            case TextEncoding::Utf16Le:
            case TextEncoding::Utf16Be:
                if (c >= 0x10000) {
                    unit16(0xD800 + ((c - 0x10000) >> 10));
                    unit16(0xDC00 + ((c - 0x10000) & 0x3FF));
                } else {
                    unit16(c);
                }
                break;
            case TextEncoding::Utf32Le:
                for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>(c >> shift);
                break;
            case TextEncoding::Utf32Be:
                for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(c >> shift);
                break;
            default:  // UTF-8
                if (c < 0x80) {
                    out += static_cast<char>(c);
                } else if (c < 0x800) {
                    out += {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
                } else if (c < 0x10000) {
                    out += {static_cast<char>(0xE0 | c >> 12),
                            static_cast<char>(0x80 | (c >> 6 & 0x3F)),
                            static_cast<char>(0x80 | (c & 0x3F))};
                } else {
                    out += {static_cast<char>(0xF0 | c >> 18),
                            static_cast<char>(0x80 | (c >> 12 & 0x3F)),
                            static_cast<char>(0x80 | (c >> 6 & 0x3F)),
                            static_cast<char>(0x80 | (c & 0x3F))};
                }
        }
    }
    return out;
}

struct MarkCase {
    const char* name;
    TextEncoding encoding;
    std::string mark;
};

void PrintTo(const MarkCase& c, std::ostream* os) {
    *os << c.name;
}

const MarkCase kMarks[] = {
    {"Utf8", TextEncoding::Utf8, "\xEF\xBB\xBF"},
    {"Utf16Le", TextEncoding::Utf16Le, "\xFF\xFE"},
    {"Utf16Be", TextEncoding::Utf16Be, "\xFE\xFF"},
    {"Utf32Le", TextEncoding::Utf32Le, std::string("\xFF\xFE\0\0", 4)},
    {"Utf32Be", TextEncoding::Utf32Be, std::string("\0\0\xFE\xFF", 4)},
};

class MarkedTextTest : public ::testing::TestWithParam<MarkCase> {
protected:
    // Runs the pass over the marked text and returns the output, checked to start with
    // the same mark, without it.
    std::string Run(const std::u32string& text, DedupMode mode) {
        const MarkCase& c = GetParam();
        WriteFile(dir / "list.txt", c.mark + Encode(text, c.encoding));
        RunDedupPass(dir / "list.txt", mode, progress);
        const std::string written = ReadFile(dir / "list_out.txt");
        EXPECT_EQ(written.substr(0, c.mark.size()), c.mark);
        return written.substr(std::min(c.mark.size(), written.size()));
    }
    std::string Expected(const std::u32string& text) { return Encode(text, GetParam().encoding); }

    ScopedLocale locale{"en_US.UTF-8"};
    TempDir dir;
    testing::NullProgress progress;
};

// The mark is no part of the first line, so its repeat further down is found.
TEST_P(MarkedTextTest, FirstLineRepeatsLaterInBothModes) {
    const std::u32string list = U"apple\r\nbanana\napple\r\nЁлка\n";
    EXPECT_EQ(Run(list, DedupMode::KeepOne), Expected(U"apple\r\nbanana\r\nЁлка\r\n"));
    EXPECT_EQ(Run(list, DedupMode::DropWithOriginal), Expected(U"banana\r\nЁлка\r\n"));
}

TEST_P(MarkedTextTest, CharactersBeyondTheBasicPlaneAndTheEndOfText) {
    // A pair of surrogates is one character; U+0000 ends the text.
    EXPECT_EQ(Run(U"b😀\na\nb😀\n" + std::u32string(1, U'\0') + U"c\n", DedupMode::KeepOne),
              Expected(U"a\nb😀\n"));
}

// Lines longer than the pieces the output is encoded in, with characters across the cuts.
TEST_P(MarkedTextTest, LongLinesOfWideCharacters) {
    std::u32string yo(70001, U'ё');
    yo.front() = U'a';
    std::u32string smiles = U"b";
    for (int k = 0; k < 20000; ++k) smiles += U"😀";
    // Made without adding strings up, where GCC 12 sees a false overlap.
    std::u32string expected = yo;
    expected.append(U"\n").append(smiles).append(U"\n");
    EXPECT_EQ(Run(smiles + U"\n" + yo + U"\n" + yo + U"\n", DedupMode::KeepOne),
              Expected(expected));
}

TEST_P(MarkedTextTest, AMarkAloneGivesTheMarkAlone) {
    EXPECT_EQ(Run(U"", DedupMode::KeepOne), "");
    EXPECT_EQ(Run(U"\r\n\n", DedupMode::KeepOne), "");
}

INSTANTIATE_TEST_SUITE_P(Marks, MarkedTextTest, ::testing::ValuesIn(kMarks),
                         [](const auto& info) { return info.param.name; });

// What is no character in UTF-16 or UTF-32 is read as U+FFFD, in place.
struct BrokenCase {
    const char* name;
    std::string input;     // after the mark
    std::string expected;  // after the mark
};

void PrintTo(const BrokenCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string kLe = "\xFF\xFE";
const std::string kReplacement16 = Encode(U"\uFFFD", TextEncoding::Utf16Le);

class BrokenWideTextTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenWideTextTest, ReadsWhatIsNoCharacterAsReplacement) {
    ScopedLocale locale("en_US.UTF-8");
    TempDir dir;
    testing::NullProgress progress;
    const bool utf32 = std::string(GetParam().name).find("Utf32") != std::string::npos;
    const std::string mark = utf32 ? std::string("\xFF\xFE\0\0", 4) : kLe;
    WriteFile(dir / "list.txt", mark + GetParam().input);
    RunDedupPass(dir / "list.txt", DedupMode::KeepOne, progress);
    EXPECT_EQ(ReadFile(dir / "list_out.txt"), mark + GetParam().expected);
}

// Surrogates written alone (a literal cannot hold them).
const std::u32string kHigh(1, char32_t{0xD800}), kLow(1, char32_t{0xDC00});

const auto Le = [](const std::u32string& text) { return Encode(text, TextEncoding::Utf16Le); };
// The system's line end, for a text without one of its own.
const std::u32string kOwnEnd(SystemLineEnd(), SystemLineEnd() + std::strlen(SystemLineEnd()));
const auto Le32 = [](const std::u32string& text) { return Encode(text, TextEncoding::Utf32Le); };

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenWideTextTest,
    ::testing::Values(
        // A last byte of a unit alone.
        BrokenCase{"OddByteAtTheEnd", Le(U"b\na") + "x", Le(U"a\uFFFD\nb\n")},
        // Units that pair with nothing; both lines read alike, so they are one.
        BrokenCase{"UnpairedHighSurrogate", Le(U"x" + kHigh + U"\nx" + kHigh), Le(U"x\uFFFD\n")},
        BrokenCase{"UnpairedLowSurrogate", Le(kLow + U"x\n" + kLow + U"x\n"), Le(U"\uFFFDx\n")},
        BrokenCase{"Utf32BeyondUnicode", std::string("\0\0\x11\0\n\0\0\0\0\0\x11\0", 12),
                   Le32(U"\uFFFD\n")},
        BrokenCase{"Utf32TwoBytesLeft", "bc", Le32(U"\uFFFD" + kOwnEnd)}),
    [](const auto& info) { return info.param.name; });

// The first line end is found however the text is read in pieces, a CR LF cut in two too,
// in wide text as in bytes; before the text ends, a CR last may still be a CR LF's.
TEST(TextInputTest, FindsTheFirstLineEndInPiecesOfAnySize) {
    const struct {
        std::string content, lineEnd;
    } cases[] = {
        {"abc\r\nd\re\n", "\r\n"},
        {"abc\rd\r\n", "\r"},
        {"abc\nd\r\n", "\n"},
        {"abc\r", "\r"},
        {"abc", ""},
        {std::string("ab\0\r\n", 5), ""},
        {"\xFF\xFE" + Le(U"ab\r\nc\n"), "\r\n"},
        {Encode(U"ab\rc\n", TextEncoding::Utf32Be), "\r"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        WriteFile(dir / "list.txt", c.content);
        for (size_t piece = 1; piece <= 5; ++piece) {
            InputFile file(dir / "list.txt");
            TextInput input(file);
            std::string read(piece, '\0');
            while (input.Read(read.data(), piece) != 0) {
            }
            EXPECT_EQ(input.FirstLineEnd(), c.lineEnd) << "pieces of " << piece;
        }
    }
    // Read up to a CR, not beyond: none yet but that CR.
    WriteFile(dir / "list.txt", "ab\r\n");
    InputFile file(dir / "list.txt");
    TextInput input(file);
    char start[3];
    ASSERT_EQ(input.Read(start, 3), 3u);
    EXPECT_EQ(input.FirstLineEnd(), "\r");
    ASSERT_EQ(input.Read(start, 3), 1u);
    EXPECT_EQ(input.FirstLineEnd(), "\r\n");
}

// Pieces of any length give the text that the whole gives.
TEST(WideDecoderTest, PiecesCutAnywhereDecodeAsTheWhole) {
    const std::u32string text = U"plain ascii run\nЁлка 😀 " + kHigh + U"x" + kLow + U" tail";
    for (const TextEncoding encoding : {TextEncoding::Utf16Le, TextEncoding::Utf16Be,
                                        TextEncoding::Utf32Le, TextEncoding::Utf32Be}) {
        const std::string wide = Encode(text, encoding) + "z";  // an odd byte at the end
        const auto decode = [&](size_t cut) {
            WideDecoder decoder(encoding);
            std::string out(WideDecoder::MaxOutput(wide.size()) * 2, '\0');
            size_t made = decoder.Decode(wide.data(), cut, out.data());
            made += decoder.Decode(wide.data() + cut, wide.size() - cut, out.data() + made);
            made += decoder.Finish(out.data() + made);
            out.resize(made);
            return out;
        };
        const std::string whole = decode(0);
        EXPECT_EQ(whole,
                  Encode(U"plain ascii run\nЁлка 😀 \uFFFDx\uFFFD tail\uFFFD", TextEncoding::Utf8));
        for (size_t cut = 1; cut < wide.size(); ++cut)
            ASSERT_EQ(decode(cut), whole) << "cut at " << cut;
    }
}

// The decoder's buffers come out of the budget, however small: chunks stay as small as
// those of the same text in UTF-8.
TEST(MarkedTextOrder, Utf16OnDiskKeepsToASmallBudget) {
    ScopedLocale locale("en_US.UTF-8");
    TempDir dir;
    std::u32string list;
    for (int k = 0; k < 200000; ++k) list += U"line " + std::u32string(1, U'a' + k % 26) + U"\n";
    PassOptions options;
    options.memoryBudget = 500000;
    testing::NullProgress progress;
    WriteFile(dir / "utf8.txt", "\xEF\xBB\xBF" + Encode(list, TextEncoding::Utf8));
    const PassResult utf8 = RunDedupPass(dir / "utf8.txt", DedupMode::KeepOne, progress, options);
    WriteFile(dir / "utf16.txt", kLe + Le(list));
    const PassResult utf16 = RunDedupPass(dir / "utf16.txt", DedupMode::KeepOne, progress, options);
    EXPECT_TRUE(utf16.external);
    EXPECT_GE(utf16.runs * 2, utf8.runs);
    std::u32string expected;
    for (char32_t c = U'a'; c <= U'z'; ++c) expected += U"line " + std::u32string(1, c) + U"\n";
    EXPECT_EQ(ReadFile(dir / "utf16_out.txt"), kLe + Le(expected));
}

// The bar over a UTF-16 list whose first piece says little of the rest (wide characters
// first, then ASCII, which makes a third of the UTF-8 per byte) still moves in small steps:
// the text's size is estimated anew as it is read.
TEST(MarkedTextOrder, Utf16OnDiskBarFollowsTheText) {
    struct Positions : Progress {
        void SetMin(int32_t) override {}
        void SetMax(int32_t) override {}
        void SetPosition(int32_t position) override { positions.push_back(position); }
        bool StopRequested() override { return false; }
        std::vector<int32_t> positions;
    } progress;
    ScopedLocale locale("en_US.UTF-8");
    TempDir dir;
    std::u32string list;
    for (int k = 0; k < 30000; ++k) list += U"漢字かな" + std::u32string(1, U'a' + k % 26) + U"\n";
    for (int k = 0; k < 600000; ++k)
        list += U"ascii line " + std::u32string(1, U'a' + k % 26) + U"\n";
    WriteFile(dir / "list.txt", kLe + Le(list));
    RunDedupPass(dir / "list.txt", DedupMode::KeepOne, progress,
                 testing::ExternalOptions(1 << 20, 256 << 10, 4));
    int32_t largestStep = 0;
    for (size_t k = 1; k < progress.positions.size(); ++k)
        largestStep = std::max(largestStep, progress.positions[k] - progress.positions[k - 1]);
    EXPECT_LT(largestStep, 100000) << "a tenth of the bar at once";
}

// Marked text is Unicode whatever the locale's own set: a UTF-16 list under an 8-bit
// Russian locale sorts as under its UTF-8 twin, in memory and through sorted runs on disk.
TEST(MarkedTextOrder, Utf16SortsByTheLocaleWhateverItsCharsetInMemoryAndOnDisk) {
    std::u32string list;
    std::u32string expected = U"";
    const std::vector<std::u32string> words = {U"Арбуз", U"груша", U"Яблоко", U"яблоко", U"zebra"};
    for (int repeat = 0; repeat < 2000; ++repeat) {
        for (auto it = words.rbegin(); it != words.rend(); ++it)
            list += *it + std::u32string(repeat % 7, U'ё') + U"\n";
    }
    TempDir dir;
    WriteFile(dir / "list.txt", kLe + Le(list));
    std::string outputs[2][2];
    for (const char* name : {"ru_RU.CP1251", "ru_RU.UTF-8"}) {
        ScopedLocale locale(name);
        for (const bool onDisk : {false, true}) {
            testing::NullProgress progress;
            const PassOptions options =
                onDisk ? testing::ExternalOptions(64 << 20, 64 << 10, 4) : PassOptions{};
            const PassResult result =
                RunDedupPass(dir / "list.txt", DedupMode::KeepOne, progress, options);
            EXPECT_EQ(result.external, onDisk);
            EXPECT_EQ(result.lines, 10000u);
            outputs[std::string(name) == "ru_RU.UTF-8"][onDisk] = ReadFile(dir / "list_out.txt");
        }
    }
    // Each word with 0 to 6 ё after it, once (the order itself is the word lists' test).
    const std::string& reference = outputs[1][0];
    size_t lines = 0;
    for (size_t at = 0; (at = reference.find(Le(U"\n"), at)) != std::string::npos; at += 2) ++lines;
    EXPECT_EQ(lines, 35u);
    EXPECT_EQ(reference.substr(0, 2), kLe);
    EXPECT_EQ(outputs[0][0], reference);
    EXPECT_EQ(outputs[0][1], reference);
    EXPECT_EQ(outputs[1][1], reference);
}

}  // namespace
}  // namespace dedup

namespace dedup {
namespace {

// The output of the pass over content in dir's list.txt, read with the encoding named.
std::string OutputWithEncoding(const TempDir& dir, const std::string& content,
                               const char* encoding) {
    testing::NullProgress progress;
    WriteFile(dir / "list.txt", content);
    PassOptions options;
    options.encoding = encoding;
    RunDedupPass(dir / "list.txt", DedupMode::KeepOne, progress, options);
    return ReadFile(dir / "list_out.txt");
}

// An encoding named for a file without a mark: wide text is read and written back in it,
// without a mark; a character set is what lines are collated in; a mark still wins.
TEST(NamedEncoding, ReadsTextWithoutAMarkInTheNamedEncoding) {
    ScopedLocale locale("en_US.UTF-8");
    TempDir dir;
    const auto run = [&](const std::string& content, const char* encoding) {
        return OutputWithEncoding(dir, content, encoding);
    };
    EXPECT_EQ(run(Le(U"b\na\nb\n"), "UTF-16LE"), Le(U"a\nb\n"));
    EXPECT_EQ(run(Encode(U"b\na\n", TextEncoding::Utf32Be), "utf-32be"),
              Encode(U"a\nb\n", TextEncoding::Utf32Be));
    EXPECT_EQ(run("\xEF\xBB\xBF"
                  "b\na\n",
                  "UTF-16LE"),
              "\xEF\xBB\xBF"
              "a\nb\n");

    // KOI8-R: я is 0xD1, Я 0xF1, а 0xC1 — read as CP1252 they would sort as Ñ, ñ, Á.
    if (!IsKnownEncoding("KOI8-R")) GTEST_SKIP() << "no KOI8-R converter here";
    EXPECT_EQ(run("\xD1\n\xC1\nzebra\n\xF1\n", "KOI8-R"), "zebra\n\xC1\n\xD1\n\xF1\n");
}

TEST(NamedEncoding, KnowsWideNamesAndThePlatformsCharacterSets) {
    for (const char* name : {"UTF-16LE", "utf-16be", "UTF32LE", "utf_32_be", "UTF-8"})
        EXPECT_TRUE(IsKnownEncoding(name)) << name;
    for (const char* name : {"", "UTF-16", "no-such-encoding"})
        EXPECT_FALSE(IsKnownEncoding(name)) << name;
}

}  // namespace
}  // namespace dedup

namespace dedup {
namespace {

// Text without a mark that a text editor would open as UTF-16 or UTF-32, and text it
// would leave as bytes.
struct SniffCase {
    const char* name;
    std::string start;
    bool whole;
    TextEncoding expected;
};

void PrintTo(const SniffCase& c, std::ostream* os) {
    *os << c.name;
}

std::string Units16(std::initializer_list<char32_t> units, TextEncoding encoding) {
    std::string out;
    for (const char32_t unit : units) out += Encode(std::u32string(1, unit), encoding);
    return out;
}

const SniffCase kSniffCases[] = {
    {"Utf16Le", Encode(U"pear\napple\npear\n", TextEncoding::Utf16Le), true, TextEncoding::Utf16Le},
    {"Utf16Be", Encode(U"pear\r\napple\r\n", TextEncoding::Utf16Be), true, TextEncoding::Utf16Be},
    {"Utf32Le", Encode(U"pear\napple\n", TextEncoding::Utf32Le), true, TextEncoding::Utf32Le},
    {"Utf32Be", Encode(U"pear\rapple", TextEncoding::Utf32Be), true, TextEncoding::Utf32Be},
    {"CyrillicHasNoZeroBytes", Encode(U"груша\nяблоко", TextEncoding::Utf16Le), true,
     TextEncoding::Utf16Le},
    {"TabsAndPairedSurrogates", Encode(U"a\tb\n\U0001F34E\n", TextEncoding::Utf16Be), true,
     TextEncoding::Utf16Be},
    {"HighSurrogateCutAtThePartsEnd", Units16({u'a', u'\n', 0xD83C}, TextEncoding::Utf16Le), false,
     TextEncoding::Utf16Le},
    {"HighSurrogateAtTheFilesEnd", Units16({u'a', u'\n', 0xD83C}, TextEncoding::Utf16Le), true,
     TextEncoding::Unmarked},
    {"LowSurrogateAlone", Units16({u'a', u'\n', 0xDC00, u'b'}, TextEncoding::Utf16Le), true,
     TextEncoding::Unmarked},
    {"NoLineEnd", Encode(U"pear apple", TextEncoding::Utf16Le), true, TextEncoding::Unmarked},
    {"HalfAUnitAtTheEnd", Encode(U"a\nb\n", TextEncoding::Utf16Le) + "c", true,
     TextEncoding::Unmarked},
    {"AZeroUnit", Encode(U"a\n", TextEncoding::Utf16Le) + std::string(2, '\0'), true,
     TextEncoding::Unmarked},
    {"AControlCharacter", Encode(U"a\x01\nb\n", TextEncoding::Utf16Le), true,
     TextEncoding::Unmarked},
    {"AC1ControlCharacter", Encode(U"a\u0085\nb\n", TextEncoding::Utf16Le), true,
     TextEncoding::Unmarked},
    {"BytesWithANul", std::string("alpha\nbeta\0gamma\ndelta\n", 23), true, TextEncoding::Unmarked},
    {"EvenBytesWithANul", std::string("alpha\nbeta\0gamma\ndelta\n\n", 24), true,
     TextEncoding::Unmarked},
    {"PlainText", "pear\napple\n", true, TextEncoding::Unmarked},
    {"Empty", "", true, TextEncoding::Unmarked},
};

class SniffTest : public ::testing::TestWithParam<SniffCase> {};

TEST_P(SniffTest, TellsWideTextFromBytes) {
    const SniffCase& c = GetParam();
    EXPECT_EQ(SniffUnmarkedWide(c.start, c.whole), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Starts, SniffTest, ::testing::ValuesIn(kSniffCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An unmarked wide file is read exactly as with its encoding named: the same lines, the
// output in that encoding without a mark; one named character set is never second-guessed.
TEST(UnmarkedWideText, ReadsAsWithTheEncodingNamed) {
    ScopedLocale locale("ru_RU.UTF-8");
    TempDir dir;
    const auto run = [&](const std::string& content, const char* encoding) {
        return OutputWithEncoding(dir, content, encoding);
    };
    // Longer than the part the encoding is told from, its first line end well into it.
    const std::u32string text = std::u32string(200, U'ж') + U"\nгруша\nЯблоко\nгруша\n" +
                                std::u32string(300, U'ё') + U"\nяблоко";
    for (const TextEncoding encoding : {TextEncoding::Utf16Le, TextEncoding::Utf16Be,
                                        TextEncoding::Utf32Le, TextEncoding::Utf32Be}) {
        const std::string named = encoding == TextEncoding::Utf16Le   ? "UTF-16LE"
                                  : encoding == TextEncoding::Utf16Be ? "UTF-16BE"
                                  : encoding == TextEncoding::Utf32Le ? "UTF-32LE"
                                                                      : "UTF-32BE";
        const std::string content = Encode(text, encoding);
        const std::string expected = run(content, named.c_str());
        ASSERT_EQ(expected.find(Encode(U"груша\n", encoding)), 0u) << named;
        EXPECT_TRUE(run(content, "") == expected) << named;
    }
    // Named as bytes: the text ends at its first zero byte, after "p".
    EXPECT_EQ(run(Encode(U"pear\napple\n", TextEncoding::Utf16Le), "UTF-8"),
              "p" + std::string(SystemLineEnd()));
}

// A NUL ends the text wherever it stands: the pass says where, and how much of the file is
// left unread; a file whose text runs to its end says nothing.
struct NulCase {
    const char* name;
    std::string content;
    const char* encoding;
    std::string output;
    std::optional<uint64_t> nulAt;
    uint64_t bytesAfter;
};

void PrintTo(const NulCase& c, std::ostream* os) {
    *os << c.name;
}

const NulCase kNulCases[] = {
    {"Bytes", std::string("alpha\nbeta\0gamma\ndelta\n", 23), "", "alpha\nbeta\n", 10, 12},
    {"BytesNulLast", std::string("b\na\n\0", 5), "", "a\nb\n", 4, 0},
    {"BytesNulFirst", std::string("\0a\n", 3), "", "", 0, 2},
    {"NoNul", "b\na\n", "", "a\nb\n", std::nullopt, 0},
    {"Utf16LeMarked",
     "\xFF\xFE" + Encode(U"b\na\n", TextEncoding::Utf16Le) + std::string(2, '\0') +
         Encode(U"c\n", TextEncoding::Utf16Le),
     "", "\xFF\xFE" + Encode(U"a\nb\n", TextEncoding::Utf16Le), 10, 4},
    {"Utf32BeNamed", Encode(U"b\na\n", TextEncoding::Utf32Be) + std::string(4, '\0') + "abc",
     "UTF-32BE", Encode(U"a\nb\n", TextEncoding::Utf32Be), 16, 3},
    {"Utf16NoNul", Encode(U"\u0444\nb\n", TextEncoding::Utf16Be), "UTF-16BE",
     Encode(U"b\n\u0444\n", TextEncoding::Utf16Be), std::nullopt, 0},
};

class NulTest : public ::testing::TestWithParam<NulCase> {};

TEST_P(NulTest, SaysWhereTheTextEndedInMemoryAndOnDisk) {
    const NulCase& c = GetParam();
    ScopedLocale locale("en_US.UTF-8");
    TempDir dir;
    testing::NullProgress progress;
    WriteFile(dir / "list.txt", c.content);
    for (PassOptions options : {PassOptions{}, testing::ExternalOptions(1 << 20, 64, 2)}) {
        options.encoding = c.encoding;
        const PassResult result =
            RunDedupPass(dir / "list.txt", DedupMode::KeepOne, progress, options);
        EXPECT_EQ(ReadFile(dir / "list_out.txt"), c.output);
        EXPECT_EQ(result.nulAt, c.nulAt);
        EXPECT_EQ(result.bytesAfterNul, c.bytesAfter);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, NulTest, ::testing::ValuesIn(kNulCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Written over its own input, the lines before a NUL would be all that is left of the
// file: refused, and nothing changes. Beside it, the output is written.
TEST(NulTest, AnOutputNeverReplacesAnInputCutAtANul) {
    ScopedLocale locale("en_US.UTF-8");
    TempDir dir;
    const std::string content("alpha\nbeta\0gamma\ndelta\n", 23);
    WriteFile(dir / "f.txt", content);
    for (const bool onDisk : {false, true}) {
        PassOptions options = onDisk ? testing::ExternalOptions(1 << 20, 64, 2) : PassOptions{};
        options.rules.keepOrder = true;
        options.outputPath = dir / "f.txt";
        EXPECT_EQ(testing::PassFailure(dir / "f.txt", options),
                  "Cannot create file " + dir / "f.txt" +
                      ": It is the input, whose text ends at a NUL at byte 10; 12 bytes after it "
                      "would be lost");
        EXPECT_EQ(ReadFile(dir / "f.txt"), content);
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"f.txt"});
    }
}

}  // namespace
}  // namespace dedup

namespace dedup {
namespace {

// A stream's copy stops at the piece that holds the text's end, in the encoding the
// pass would read it in; a text without one is taken to the stream's end.
TEST(TextEndTest, StopsAtThePieceThatHoldsTheTextsEnd) {
    struct Case {
        const char* name;
        std::string stream;
        std::optional<TextEncoding> named;
        std::optional<size_t> end;  // offset of the end, nothing when there is none
    };
    std::u32string lines;
    for (int i = 0; i < 15; ++i) lines += std::u32string(99, U'a') + U"\n";
    const std::string wide = Encode(lines, TextEncoding::Utf16Le);
    const Case cases[] = {
        {"BytesEarly", std::string("a\n\0", 3) + std::string(5000, 'x'), {}, 2},
        {"BytesLate", std::string(3000, 'x') + std::string(1, '\0') + "y", {}, 3000},
        {"BytesShort", std::string("a\nb\0", 4), {}, 3},
        {"BytesNone", std::string(5000, 'x'), {}, {}},
        {"Utf16Sniffed", wide + wide, {}, {}},
        {"Utf16SniffedEnds", wide + std::string(2, '\0') + wide, {}, wide.size()},
        {"Utf16MarkedOddZeroBytes",
         "\xFF\xFE" + wide + std::string("\0\0", 2),
         {},
         wide.size() + 2},
        {"Utf32Named", Encode(U"ab", TextEncoding::Utf32Be) + std::string(4, '\0'),
         TextEncoding::Utf32Be, 8},
        {"NamedBytes", wide, TextEncoding::Unmarked, 1},
    };
    for (const Case& c : cases) {
        for (const size_t piece : {size_t{1}, size_t{100}, size_t{4096}}) {
            TextEnd end(c.named);
            size_t taken = 0;
            bool ended = false;
            while (taken < c.stream.size() && !ended) {
                const size_t size = std::min(piece, c.stream.size() - taken);
                ended = end.Take(c.stream.data() + taken, size);
                taken += size;
            }
            if (!ended) ended = end.Finish();
            EXPECT_EQ(ended, c.end.has_value()) << c.name << " in pieces of " << piece;
            if (!c.end) continue;
            // Not before the end, and no later than the piece that holds it (the
            // first KiB is held until its encoding is known).
            EXPECT_GT(taken, *c.end) << c.name << " in pieces of " << piece;
            EXPECT_LE(taken, std::max(*c.end + 4, kEncodingSniffBytes) + piece) << c.name;
        }
    }
}

}  // namespace
}  // namespace dedup
