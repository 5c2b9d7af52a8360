#include "dedup/files/output_naming.h"

#include <gtest/gtest.h>

namespace dedup {
namespace {

struct NamingCase {
    const char* input;
    const char* output;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const NamingCase& c, std::ostream* os) {
    *os << c.input;
}

class OutputNamingTest : public ::testing::TestWithParam<NamingCase> {};

TEST_P(OutputNamingTest, DerivesOutputPath) {
    EXPECT_EQ(OutputFileNameFor(GetParam().input), GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputNamingTest,
                         ::testing::Values(NamingCase{"/data/list.txt", "/data/list_out.txt"},
                                           NamingCase{"/data/a.b.c", "/data/a.b_out.c"},
                                           NamingCase{"/my.dir/list", "/my.dir/list_out."},
                                           NamingCase{"/data/.txt", "/data/.txt_out.txt"},
                                           NamingCase{"/data/x", "/data/x_out."},
                                           NamingCase{"/data/name.", "/data/name_out."},
                                           NamingCase{"/data/x_out.txt", "/data/x_out_out.txt"},
                                           NamingCase{"list.txt", "list_out.txt"},
                                           NamingCase{"/data/List.TXT", "/data/List_out.TXT"},
                                           NamingCase{"", "_out."}));

TEST(OutputNaming, NameParts) {
    EXPECT_EQ(FileNameWithoutExt("a.b.c"), "a.b");
    EXPECT_EQ(FileNameWithoutExt(".txt"), ".txt");
    EXPECT_EQ(FileNameWithoutExt("x"), "x");
    EXPECT_EQ(FileNameWithoutExt("name."), "name");
    EXPECT_EQ(FileExtWithoutDot(".txt"), "txt");
    EXPECT_EQ(FileExtWithoutDot("name."), "");
    EXPECT_EQ(FileExtWithoutDot("."), "");
    EXPECT_EQ(FileExtWithoutDot("noext"), "");
    EXPECT_EQ(ExtractFilePath("/a/b/c.txt"), "/a/b/");
    EXPECT_EQ(ExtractFileName("/a/b/c.txt"), "c.txt");
    EXPECT_EQ(ExtractFilePath("c.txt"), "");
    EXPECT_EQ(ExtractFileName("/a/b/"), "");
}

TEST(OutputNaming, FileOnDiskDropsTrailingFullStop) {
    EXPECT_EQ(OutputFileOnDisk("/data/list_out."), "/data/list_out");
    EXPECT_EQ(OutputFileOnDisk("/data/name_out."), "/data/name_out");
    EXPECT_EQ(OutputFileOnDisk("/data/list_out.txt"), "/data/list_out.txt");
    EXPECT_EQ(OutputFileOnDisk("/my.dir/list_out."), "/my.dir/list_out");
    EXPECT_EQ(OutputFileOnDisk("/data/.."), "/data/..");
}

}  // namespace
}  // namespace dedup
