// A pass killed on Windows (the Task Manager's End task, a crash) leaves nothing of its
// own: this program starts itself as a child that runs a pass and holds still at a point
// of it, kills the child there, and looks at what is left in the list's folder.

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "dedup/dedup_pass.h"
#include "dedup/files/wide_text_windows.h"
#include "dedup/pass_meter.h"
#include "test_files.h"

namespace dedup {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Set in a child's environment: "<hold at>|<external>|<event name>|<input>".
constexpr wchar_t kChildVariable[] = L"NEMBREL_TEST_HELD_PASS";

constexpr char kEarlierOutput[] = "an earlier output\r\n";

// Holds the pass still once its bar has reached a position: the first look at the stop
// after that sets the event and waits there for the kill (on whichever thread looks).
class HoldingProgress : public Progress {
public:
    HoldingProgress(int32_t holdAt, HANDLE reached) : holdAt_(holdAt), reached_(reached) {}
    void SetMin(int32_t) override {}
    void SetMax(int32_t) override {}
    void SetPosition(int32_t position) override { position_.store(position); }
    bool StopRequested() override {
        if (position_.load() >= holdAt_) {
            SetEvent(reached_);
            Sleep(INFINITE);
        }
        return false;
    }

private:
    const int32_t holdAt_;
    const HANDLE reached_;
    std::atomic<int32_t> position_{0};
};

PassOptions OptionsFor(bool external) {
    // Runs of a few kilobytes, merged in several rounds: runs on disk at every stage.
    return external ? testing::ExternalOptions(64 << 10, 16 << 10, 3) : testing::AllCoresOptions();
}

// The child's side: when this program is started with the variable set, it runs the pass
// before any test and never returns (exit 1 when the pass ended without being held).
class HeldPassInChild : public ::testing::Environment {
public:
    void SetUp() override {
        wchar_t value[4096];
        const DWORD length = GetEnvironmentVariableW(kChildVariable, value, 4096);
        if (length == 0 || length >= 4096) return;
        const std::string spec = windows::Narrow(std::wstring(value, length));
        const size_t first = spec.find('|'), second = spec.find('|', first + 1),
                     third = spec.find('|', second + 1);
        const int32_t holdAt = std::atoi(spec.substr(0, first).c_str());
        const bool external = spec.substr(first + 1, second - first - 1) == "1";
        const HANDLE reached =
            OpenEventW(EVENT_MODIFY_STATE, FALSE,
                       windows::Widen(spec.substr(second + 1, third - second - 1)).c_str());
        HoldingProgress progress(holdAt, reached);
        try {
            RunDedupPass(spec.substr(third + 1), DedupMode::KeepOne, progress,
                         OptionsFor(external));
        } catch (...) {
        }
        ExitProcess(1);
    }
};

[[maybe_unused]] ::testing::Environment* const heldPassInChild =
    ::testing::AddGlobalTestEnvironment(new HeldPassInChild);

struct KillCase {
    const char* name;
    bool external;
    int32_t holdAt;  // the bar's position where the child is killed
};

void PrintTo(const KillCase& c, std::ostream* os) {
    *os << c.name;
}

class WindowsKilledPassTest : public ::testing::TestWithParam<KillCase> {};

TEST_P(WindowsKilledPassTest, LeavesOnlyTheInputAndTheEarlierOutput) {
    const KillCase& c = GetParam();
    TempDir dir;
    WriteFile(dir / "in.txt", testing::MixedScriptLines(60000));
    WriteFile(dir / "in_out.txt", kEarlierOutput);

    const std::wstring eventName = L"nembrel-test-held-" + std::to_wstring(GetCurrentProcessId());
    const HANDLE reached = CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
    ASSERT_NE(reached, nullptr);
    const std::string spec = std::to_string(c.holdAt) + (c.external ? "|1|" : "|0|") +
                             windows::Narrow(eventName) + "|" + (dir / "in.txt");
    SetEnvironmentVariableW(kChildVariable, windows::Widen(spec).c_str());
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring commandLine = L"\"" + std::wstring(self) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    const bool started = CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE,
                                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &child);
    SetEnvironmentVariableW(kChildVariable, nullptr);
    ASSERT_TRUE(started) << "error " << GetLastError();

    // No time limit of the test's own: a child that never gets there ends by itself.
    const HANDLE either[] = {reached, child.hProcess};
    const DWORD first = WaitForMultipleObjects(2, either, FALSE, INFINITE);
    EXPECT_EQ(first, WAIT_OBJECT_0) << "the child's pass ended before the point";
    // The pass's own file is there while it runs: the kill is what must take it away.
    bool ownFileSeen = false;
    for (const std::string& name : dir.Names()) ownFileSeen |= name.rfind(".nembrel-", 0) == 0;
    EXPECT_TRUE(ownFileSeen);
    TerminateProcess(child.hProcess, 9);
    WaitForSingleObject(child.hProcess, INFINITE);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    CloseHandle(reached);

    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"in.txt", "in_out.txt"}));
    EXPECT_EQ(ReadFile(dir / "in_out.txt"), kEarlierOutput);
}

constexpr int32_t kAll = PassMeter::kProgressSteps;

INSTANTIATE_TEST_SUITE_P(Points, WindowsKilledPassTest,
                         ::testing::Values(KillCase{"InMemoryAtTheStart", false, 1},
                                           KillCase{"InMemoryCounting", false, kAll * 3 / 10},
                                           KillCase{"InMemorySorting", false, kAll * 6 / 10},
                                           KillCase{"InMemoryWriting", false, kAll * 9 / 10},
                                           // Every line written, the output not yet in place.
                                           KillCase{"InMemoryAllWritten", false, kAll - 1},
                                           KillCase{"ExternalFirstRuns", true, kAll / 10},
                                           KillCase{"ExternalLastRuns", true, kAll * 6 / 10},
                                           KillCase{"ExternalMerging", true, kAll * 8 / 10},
                                           KillCase{"ExternalAllWritten", true, kAll - 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dedup
