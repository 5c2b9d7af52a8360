// What only the Windows build does: paths with drives and backslashes, the input shared for
// reading only, the output's faults as Windows has them, the system's collation, and a
// stop while the lines' sort keys are made and sorted.

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>

#include "dedup/collation/line_collator.h"
#include "dedup/dedup_pass.h"
#include "dedup/exceptions.h"
#include "dedup/files/input_file.h"
#include "dedup/files/output_naming.h"
#include "test_files.h"

namespace dedup {
namespace {

using testing::PassFailure;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

struct NamingCase {
    const char* input;
    const char* output;
};

class WindowsNamingTest : public ::testing::TestWithParam<NamingCase> {};

TEST_P(WindowsNamingTest, DrivesAndBothSlashesEndTheFolder) {
    EXPECT_EQ(OutputFileNameFor(GetParam().input), GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsNamingTest,
    ::testing::Values(NamingCase{"C:\\data\\list.txt", "C:\\data\\list_out.txt"},
                      NamingCase{"C:\\data\\a.b.c", "C:\\data\\a.b_out.c"},
                      NamingCase{"C:\\my.dir\\list", "C:\\my.dir\\list_out."},
                      NamingCase{"C:\\data\\.txt", "C:\\data\\.txt_out.txt"},
                      NamingCase{"C:list.txt", "C:list_out.txt"},
                      NamingCase{"C:/my.dir/list.txt", "C:/my.dir/list_out.txt"},
                      NamingCase{"\\\\server\\share\\x.y\\z", "\\\\server\\share\\x.y\\z_out."}));

std::wstring Wide(const std::string& path) {
    return std::wstring(path.begin(), path.end());  // the test folders' paths are ASCII
}

TEST(WindowsInput, OthersMayReadButNotWriteWhileItIsRead) {
    TempDir dir;
    WriteFile(dir / "in.txt", "b\na\n");
    InputFile input(dir / "in.txt");
    const HANDLE reader =
        CreateFileW(Wide(dir / "in.txt").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    CloseHandle(reader);
    const HANDLE writer =
        CreateFileW(Wide(dir / "in.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
}

TEST(WindowsInput, AFileThatAnotherProgramWritesCannotBeOpened) {
    TempDir dir;
    WriteFile(dir / "in.txt", "b\na\n");
    const HANDLE writer = CreateFileW(Wide(dir / "in.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(PassFailure(dir / "in.txt"),
              "Cannot open file " + (dir / "in.txt") + ": Permission denied");
    CloseHandle(writer);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"in.txt"});
}

TEST(WindowsOutput, AFolderAtTheOutputsNameIsNotReplaced) {
    TempDir dir;
    WriteFile(dir / "in.txt", "b\na\n");
    ASSERT_TRUE(CreateDirectoryW(Wide(dir / "in_out.txt").c_str(), nullptr));
    EXPECT_EQ(PassFailure(dir / "in.txt"),
              "Cannot create file " + (dir / "in_out.txt") + ": Is a directory");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"in.txt", "in_out.txt"}));
}

TEST(WindowsInput, AMissingFolderIsReportedAsTheInputs) {
    TempDir dir;
    EXPECT_EQ(PassFailure(dir / "none\\in.txt"),
              "Cannot open file " + (dir / "none\\in.txt") + ": No such file or directory");
}

TEST(WindowsOutput, ReplacesAnEarlierOutputWhole) {
    TempDir dir;
    WriteFile(dir / "in.txt", "b\na\nb\n");
    WriteFile(dir / "in_out.txt", "an earlier output, longer than the new one\r\n");
    EXPECT_EQ(PassFailure(dir / "in.txt"), "");
    EXPECT_EQ(ReadFile(dir / "in_out.txt"), "a\nb\n");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"in.txt", "in_out.txt"}));
}

// The user's default locale: whatever it is, case is ignored and identical lines meet.
TEST(WindowsCollation, CaseVariantsCollateEqualThenByBytes) {
    LineCollator collator(UserCollationLocaleName());
    EXPECT_EQ(collator.Compare("Apple", "apple"), 0);
    EXPECT_LT(collator.Compare("apple", "Banana"), 0);
    EXPECT_EQ(collator.Compare("\xD0\x81\xD0\xB6", "\xD1\x91\xD0\xB6"), 0);  // UTF-8 Ёж, ёж
    EXPECT_NE(collator.CompareLines("Apple", "apple"), 0);
    EXPECT_EQ(collator.CompareLines("pear", "pear"), 0);
}

TEST(WindowsCollation, SortKeysAgreeWithComparison) {
    LineCollator collator("ru-RU");
    const std::vector<std::string> lines = {"",         "a",     "A",           "b",
                                            "ab",       "co-op", "coop",        "\xD0\xB0",
                                            "\xD0\x91", "z",     "\xC0\xE1\xE2"};  // last: no UTF-8
    for (const std::string& a : lines) {
        for (const std::string& b : lines) {
            std::string keyA, keyB;
            collator.AppendSortKey(a, keyA);
            collator.AppendSortKey(b, keyB);
            const int byKey = keyA.compare(keyB);
            const int byCompare = collator.Compare(a, b);
            EXPECT_EQ(byKey < 0, byCompare < 0) << a << " / " << b;
            EXPECT_EQ(byKey == 0, byCompare == 0) << a << " / " << b;
            EXPECT_EQ(keyA.find('\0'), std::string::npos);
        }
    }
}

TEST(WindowsCollation, ALineThatIsNotUtf8ReadsInTheAnsiCodePage) {
    LineCollator collator("ru-RU");
    // With CP1251 as the ANSI code page, C0 and E0 are А and а; as UTF-8 they are no text.
    if (GetACP() != 1251) GTEST_SKIP() << "the ANSI code page is " << GetACP();
    EXPECT_EQ(collator.Compare("\xC0\xE1", "\xE0\xC1"), 0);
    EXPECT_EQ(collator.Compare("\xC0\xE1", "\xD0\x90\xD0\xB1"), 0);  // UTF-8 Аб
}

// Puts replacement in the program's import table in place of the system function name
// for the life of the object: the system's collation cannot be made to fail on demand.
class ImportPatch {
public:
    ImportPatch(const char* name, void* replacement) {
        auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
            base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
        const IMAGE_DATA_DIRECTORY& imports =
            nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        for (auto* dll =
                 reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
             dll->Name != 0 && slot_ == nullptr; ++dll) {
            auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + dll->OriginalFirstThunk);
            auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + dll->FirstThunk);
            for (; names->u1.AddressOfData != 0; ++names, ++slots) {
                if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
                const auto* import =
                    reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
                if (std::strcmp(reinterpret_cast<const char*>(import->Name), name) == 0) {
                    slot_ = &slots->u1.Function;
                    break;
                }
            }
        }
        if (slot_ != nullptr) saved_ = Swap(reinterpret_cast<ULONG_PTR>(replacement));
    }
    ~ImportPatch() {
        if (slot_ != nullptr) Swap(saved_);
    }
    bool Patched() const { return slot_ != nullptr; }
    // The function that stood in the slot.
    template <typename Function>
    Function* Original() const {
        return reinterpret_cast<Function*>(saved_);
    }

private:
    ULONG_PTR Swap(ULONG_PTR value) {
        DWORD access = 0;
        VirtualProtect(slot_, sizeof *slot_, PAGE_READWRITE, &access);
        const ULONG_PTR old = *slot_;
        *slot_ = value;
        VirtualProtect(slot_, sizeof *slot_, access, &access);
        return old;
    }

    ULONG_PTR* slot_ = nullptr;
    ULONG_PTR saved_ = 0;
};

int WINAPI RefusingCompare(LPCWSTR, DWORD, LPCWCH, int, LPCWCH, int, LPNLSVERSIONINFO, LPVOID,
                           LPARAM) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
}

int WINAPI RefusingMap(LPCWSTR, DWORD, LPCWSTR, int, LPWSTR, int, LPNLSVERSIONINFO, LPVOID,
                       LPARAM) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

struct RefusalCase {
    const char* call;
    void* refusal;
    std::function<void(LineCollator&)> use;
    const char* message;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.call;
}

class WindowsCollationRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// A refusal of the system's collation says which call failed and how, not that memory ran
// out.
TEST_P(WindowsCollationRefusalTest, SaysWhichCallFailed) {
    const RefusalCase& c = GetParam();
    LineCollator collator("ru-RU");
    const ImportPatch patch(c.call, c.refusal);
    ASSERT_TRUE(patch.Patched()) << c.call << " is not imported";
    try {
        c.use(collator);
        ADD_FAILURE() << "the refusal went unseen";
    } catch (const ECollationError& e) {
        EXPECT_EQ(e.Message(), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, WindowsCollationRefusalTest,
    ::testing::Values(RefusalCase{"CompareStringEx", reinterpret_cast<void*>(&RefusingCompare),
                                  [](LineCollator& collator) {
                                      collator.Compare("apple", "Banana");
                                  },
                                  "Cannot sort lines: CompareStringEx failed with error 1004"},
                      RefusalCase{"LCMapStringEx", reinterpret_cast<void*>(&RefusingMap),
                                  [](LineCollator& collator) {
                                      std::string key;
                                      collator.AppendSortKey("apple", key);
                                  },
                                  "Cannot sort lines: LCMapStringEx failed with error 87"}),
    [](const auto& info) { return std::string(info.param.call); });

// A stop inside the sort by keys, where every line goes on Windows: asked once a quarter of
// the keys are made, or as the last is made (the comparison sort of the keys sees it), the
// pass ends with EAbort before writing a line, and leaves the earlier output as it was and
// nothing of its own.
std::atomic<int> keysMade{0};
std::atomic<int> stopAtKey{-1};
std::atomic<bool> stopAsked{false};
decltype(&LCMapStringEx) systemMap = nullptr;

int WINAPI CountingMap(LPCWSTR locale, DWORD flags, LPCWSTR source, int length, LPWSTR key,
                       int size, LPNLSVERSIONINFO version, LPVOID reserved, LPARAM handle) {
    const int made = systemMap(locale, flags, source, length, key, size, version, reserved, handle);
    if (key != nullptr && ++keysMade == stopAtKey) stopAsked = true;
    return made;
}

class StopWhenAsked : public testing::NullProgress {
public:
    void SetPosition(int32_t position) override { highest = std::max(highest, position); }
    bool StopRequested() override { return stopAsked; }
    int32_t highest = 0;
};

TEST(WindowsStop, InsideTheSortByKeysEndsThePass) {
    TempDir dir;
    WriteFile(dir / "in.txt", testing::MixedScriptLines(40000));
    const ImportPatch patch("LCMapStringEx", reinterpret_cast<void*>(&CountingMap));
    ASSERT_TRUE(patch.Patched());
    systemMap = patch.Original<int WINAPI(LPCWSTR, DWORD, LPCWSTR, int, LPWSTR, int,
                                          LPNLSVERSIONINFO, LPVOID, LPARAM)>();
    // Whole passes first: the earlier output, and how many keys a pass makes once the
    // locale's first collator has made its own.
    stopAtKey = -1;
    ASSERT_EQ(PassFailure(dir / "in.txt", testing::AllCoresOptions()), "");
    const std::string earlier = ReadFile(dir / "in_out.txt");
    keysMade = 0;
    ASSERT_EQ(PassFailure(dir / "in.txt", testing::AllCoresOptions()), "");
    const int keys = keysMade;
    ASSERT_GT(keys, 10000);

    for (const int stopAt : {keys / 4, keys}) {
        SCOPED_TRACE(stopAt);
        keysMade = 0;
        stopAtKey = stopAt;
        stopAsked = false;
        StopWhenAsked progress;
        EXPECT_THROW(
            RunDedupPass(dir / "in.txt", DedupMode::KeepOne, progress, testing::AllCoresOptions()),
            EAbort);
        EXPECT_TRUE(stopAsked);
        EXPECT_LT(progress.highest, 850000);  // where the sort ends: no line was written
        EXPECT_EQ(ReadFile(dir / "in_out.txt"), earlier);
        EXPECT_EQ(dir.Names(), (std::vector<std::string>{"in.txt", "in_out.txt"}));
    }
}

// The programs' own memcpy (byte_routines_windows.cpp) copies overlapping ranges as the
// runtime's did, as memmove does, whichever way they overlap.
TEST(WindowsByteRoutines, MemcpyOfOverlappingRangesMovesThem) {
    // Through a pointer, so that the compiler cannot expand the calls itself.
    void* (*volatile copy)(void*, const void*, size_t) = &std::memcpy;
    for (const size_t size : {3, 17, 40, 1000}) {
        for (const ptrdiff_t shift : {-17, -1, 1, 16}) {
            std::string bytes, expected;
            for (size_t k = 0; k < size + 40; ++k) bytes += static_cast<char>('a' + k % 23);
            expected = bytes;
            std::memmove(&expected[20 + shift], &expected[20], size);
            copy(&bytes[20 + shift], &bytes[20], size);
            EXPECT_EQ(bytes, expected) << size << " " << shift;
        }
    }
}

}  // namespace
}  // namespace dedup
