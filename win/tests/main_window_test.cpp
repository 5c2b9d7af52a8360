// The window's object is deleted exactly once whichever way the system refuses the window:
// by Create when the window never had a message, by the window itself (WM_NCDESTROY) once
// WM_NCCREATE has handed it the object. Files dropped on the window (WM_DROPFILES, as
// Explorer sends it) are each written, and a drop while a pass runs is not taken. The rule
// items stand in order below a separator at the end of "Файл", toggle their check marks,
// are kept in the registry for the next window, and are the rules the pass runs with. After
// a pass the result line in the bar's place says how it ended, the bar is empty after a stop,
// "Open the output's folder" is enabled once a file was written; every caption in Russian
// and in English.
// Every window here keeps its rules under a key of the tests' own, emptied around each test.

#include "main_window.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <shellapi.h>
#include <shlobj.h>  // DROPFILES
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dedup/exceptions.h"
#include "dedup/files/wide_text_windows.h"
#include "rule_settings.h"
#include "shell/rule_items.h"
#include "shell/window_texts.h"
#include "test_files.h"
#include "user_language.h"

namespace {

// The first block of a MainWindow's size allocated while watching is the window's object:
// its deletes are counted, and a second one is kept from the heap.
bool watching = false;
// Null until a block is picked. It is compared by address alone and never read through, so it may
// outlive the object.
void* watched = nullptr;
int watchedDeletes = 0;

}  // namespace

// Replaces the program's operator new, since the object is allocated inside MainWindow::Create,
// out of the test's reach. Blocks come from malloc, so Release can give them back with free.
void* operator new(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    // malloc may hand out the same address once the object is freed. Without this reset, the
    // delete of the new block would count as a second delete of the window. Clearing watching as
    // well keeps another block of the same size from being picked.
    if (block == watched) {  // the object is gone and its place taken: stop watching
        watched = nullptr;
        watching = false;
    } else if (watching && watched == nullptr && size == sizeof(MainWindow)) {
        watched = block;
    }
    return block;
}

namespace {

// The first delete of the watched block brings the count to 1 and frees it; a second brings it to
// 2 and returns before free. A double delete thus shows as a failed expectation instead of a
// broken heap. Null and other blocks leave the count alone.
void Release(void* block) noexcept {
    if (block != nullptr && block == watched && ++watchedDeletes > 1) return;
    std::free(block);
}

}  // namespace

void operator delete(void* block) noexcept {
    Release(block);
}

// The compiler may call the sized form for a complete type, so both forms go through Release and
// are counted alike.
void operator delete(void* block, std::size_t) noexcept {
    Release(block);
}

namespace {

constexpr wchar_t kTestSettingsKey[] = L"Software\\Nembrel main_window_test";

// The result is ignored: a key that does not exist is as good as one just deleted.
void ForgetTestSettings() {
    RegDeleteTreeW(HKEY_CURRENT_USER, kTestSettingsKey);
}

constexpr auto kRussian = shell::Language::Russian;
constexpr auto kEnglish = shell::Language::English;

// A window of the tests' own settings key, whose pass is the one given whatever the rules;
// in Russian, the captions the tests find its controls by, unless told.
MainWindow* CreateForm(shell::PassJob::Pass pass, shell::Language language = kRussian) {
    // The pass is captured by copy, so the window can ask for it again at each batch, long after
    // this function has returned.
    return MainWindow::Create(
        GetModuleHandleW(nullptr), [pass](const dedup::PassOptions&) { return pass; },
        kTestSettingsKey, language);
}

// Ends at once with an empty result and touches no file, for tests that look at the window and not
// at the lines.
dedup::PassResult NoPass(const std::string&, dedup::DedupMode, dedup::Progress&) {
    return dedup::PassResult{};
}

enum class Refusal {
    kBeforeTheFirstMessage,  // the CBT hook refuses the window
    kOnCreate,               // WM_CREATE answers -1, after WM_NCCREATE
};

// Neither the hook nor the window procedure takes an argument of the test's, so the case's refusal
// and what was seen pass through these globals. Hook, window and test all run on one thread, which
// is why they need no lock.
Refusal refusal;
WNDPROC formProcedure = nullptr;
bool sawNcCreate = false;

// Stands in front of the window's own procedure. WM_NCCREATE is passed on, so the window takes
// over its object before the refusal comes.
LRESULT CALLBACK RefusingProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) sawNcCreate = true;
    // On -1 CreateWindowExW destroys the window and returns null. WM_NCDESTROY still goes through
    // to the real procedure, which is where the object has to be deleted.
    if (message == WM_CREATE) return -1;
    return CallWindowProcW(formProcedure, window, message, w, l);
}

// Acts on the main window only: the system may create windows of its own meanwhile.
LRESULT CALLBACK CreationHook(int code, WPARAM w, LPARAM l) {
    // Room for 15 characters and the terminator. A longer class name is cut to 15, which cannot
    // equal the 6 of "TForm1".
    wchar_t className[16] = {};
    const HWND window = reinterpret_cast<HWND>(w);
    // The code is tested first, because w is a window handle for some hook codes and something
    // else for others.
    if (code == HCBT_CREATEWND && GetClassNameW(window, className, 16) > 0 &&
        std::wstring_view(className) == L"TForm1") {
        // A non-zero answer makes the system drop the window before WM_NCCREATE, so no procedure
        // ever receives the object and Create is left to delete it.
        if (refusal == Refusal::kBeforeTheFirstMessage) return 1;
        // This hook runs before WM_NCCREATE, so the procedure put in here sees that message too.
        // The call returns the procedure it replaces, which RefusingProcedure then forwards to.
        formProcedure = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
            window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RefusingProcedure)));
    }
    return CallNextHookEx(nullptr, code, w, l);
}

// The last field says whether WM_NCCREATE must have arrived, which shows that the refusal happened
// at the moment the case is about.
struct RefusalCase {
    const char* name;
    Refusal refusal;
    bool nccreateCame;
};

// GoogleTest finds this by the argument's type and prints the case's name in place of its raw
// bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusedWindowTest : public testing::TestWithParam<RefusalCase> {};

// The counters are set first, then the hook, and watching is turned on last, so that the first
// block of the right size is the one Create allocates.
TEST_P(RefusedWindowTest, DeletesTheObjectOnce) {
    refusal = GetParam().refusal;
    // Both cases share these globals. A watched pointer left over from the first would keep
    // operator new from picking the second case's object.
    sawNcCreate = false;
    watched = nullptr;
    watchedDeletes = 0;
    const HHOOK hook = SetWindowsHookExW(WH_CBT, &CreationHook, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    watching = true;
    MainWindow* form = CreateForm(&NoPass);
    // Ends the search for a block. Release does not look at this flag, so a later delete of the
    // watched block would still be counted.
    watching = false;
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(form, nullptr);
    // False for the hook's refusal and true for WM_CREATE's. Without this check, both cases could
    // take the same path and still pass.
    EXPECT_EQ(sawNcCreate, GetParam().nccreateCame);
    // 0 would mean that nobody deleted the object, 2 that both Create and the window did.
    EXPECT_EQ(watchedDeletes, 1);
}

// The names become part of the test names, where GoogleTest takes letters, digits and underscores
// alone.
INSTANTIATE_TEST_SUITE_P(Refusals, RefusedWindowTest,
                         testing::Values(RefusalCase{"BeforeTheFirstMessage",
                                                     Refusal::kBeforeTheFirstMessage, false},
                                         RefusalCase{"OnCreate", Refusal::kOnCreate, true}),
                         [](const auto& info) { return info.param.name; });

// A DROPFILES block naming files, as Explorer hands it to the window it drops on.
HGLOBAL DropOf(const std::vector<std::string>& paths) {
    // The list is each name with its null, then one more null to end it. "a" and "b" give a, 0, b,
    // 0, 0: 5 characters, or 10 bytes after the header.
    std::wstring names;
    // Adding the character L'\0' really appends a null. The literal L"\0" would append nothing, as
    // it reads as an empty string.
    for (const std::string& path : paths) names += dedup::windows::Widen(path) + L'\0';
    names += L'\0';
    const size_t bytes = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
    // GHND gives a movable block filled with zeros, so the drop point and the flag not set below
    // are zero.
    const HGLOBAL block = GlobalAlloc(GHND, bytes);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(block));
    // An offset in bytes from the start of the block, not a pointer: the names follow the header
    // directly.
    drop->pFiles = sizeof(DROPFILES);
    // Marks the names as UTF-16; otherwise they would be read as single-byte text and end at the
    // first zero byte.
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(),
                names.size() * sizeof(wchar_t));
    GlobalUnlock(block);
    // By the convention of WM_DROPFILES the receiver releases the block, so the tests keep no
    // handle to it once it is posted.
    return block;
}

// Serves the thread's messages until done() or 30 s have passed; tells whether done().
template <typename Done>
bool PumpUntil(Done done) {
    // Each round sleeps at least 1 ms, so 30000 rounds last 30 s or more. done() is called before
    // each round, which means that a condition already true serves no messages at all.
    for (int i = 0; i < 30000 && !done(); ++i) {
        MSG message;
        // PeekMessageW returns at once on an empty queue. GetMessageW would block there, and
        // done() would not be asked again until some message came.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(1);
    }
    // Asks once more after the loop, so a condition has to stay true once it has held. One that
    // counts its calls, such as ++rounds > 20, holds at call 21 after 20 rounds, and answers true
    // again at call 22.
    return done();
}

// A pass that holds until it is asked to stop, saying once it holds.
dedup::PassResult HoldUntilStopped(std::atomic<bool>& holding, dedup::Progress& sink) {
    // Set on the worker and read on the test's thread, hence atomic. Tests wait for it before they
    // act, so they know the pass is under way and not merely requested.
    holding = true;
    while (!sink.StopRequested()) std::this_thread::yield();
    // EAbort is how a pass says that it was stopped; the window reports it as a stop and not as a
    // failure.
    throw dedup::EAbort();
}

// Gives each test a window slot, a directory of its own and an empty settings key. A test fills
// form_ itself, because the pass, the language and the number of windows differ.
class WindowTest : public testing::Test {
protected:
    // Clears the key before the test as well, since a run that was cut short would have left its
    // values behind.
    void SetUp() override { ForgetTestSettings(); }
    void TearDown() override {
        // The window goes first and the key second, so no window is left that could write to the
        // key after it is deleted.
        Close();
        ForgetTestSettings();
    }
    void Close() {
        // DestroyWindow brings WM_NCDESTROY, on which the window deletes its own object. The
        // pointer dangles from here on, so it is set to null, which also lets Close run twice, as
        // it does after ExceptItemTest::Open.
        if (form_ != nullptr) DestroyWindow(form_->Handle());
        form_ = nullptr;
        // Serves what is still queued on the thread, so that nothing left by this window turns up
        // in the next test's pump.
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    // Not an owner: the window deletes the object, and a delete here would be the second one.
    MainWindow* form_ = nullptr;
    dedup::testing::TempDir dir_;
};

using DroppedFilesTest = WindowTest;

TEST_F(DroppedFilesTest, TwoDroppedFilesAreBothWritten) {
    using dedup::testing::ReadFile;
    // One input ends its lines with CR LF and the other with LF. The expected bytes thus also show
    // that each output keeps the line ends of its own input.
    dedup::testing::WriteFile(dir_ / "a.txt", "pear\r\napple\r\npear\r\n");
    dedup::testing::WriteFile(dir_ / "b.txt", "2\n1\n2\n");
    form_ = MainWindow::Create(GetModuleHandleW(nullptr), &MainWindow::CorePassFor,
                               kTestSettingsKey, kRussian);
    ASSERT_NE(form_, nullptr);
    ASSERT_TRUE(PostMessageW(form_->Handle(), WM_DROPFILES,
                             reinterpret_cast<WPARAM>(DropOf({dir_ / "a.txt", dir_ / "b.txt"})),
                             0));
    // The posted drop is handled once the pump dispatches it. Without this first wait, the one
    // below would succeed at once, before anything had started.
    ASSERT_TRUE(PumpUntil([&] { return form_->IsRunning(); }));
    ASSERT_TRUE(PumpUntil([&] { return !form_->IsRunning(); }));
    EXPECT_EQ(ReadFile(dir_ / "a_out.txt"), "apple\r\npear\r\n");
    EXPECT_EQ(ReadFile(dir_ / "b_out.txt"), "1\n2\n");
}

TEST_F(DroppedFilesTest, ADropWhileAPassRunsIsNotTaken) {
    std::atomic<bool> holding{false};
    // Filled on the worker. The test reads it after IsRunning() has turned false, when no pass can
    // be adding to it.
    std::vector<std::string> passed;
    form_ = CreateForm(
        [&](const std::string& path, dedup::DedupMode, dedup::Progress& sink) -> dedup::PassResult {
            passed.push_back(path);
            holding = true;
            while (!sink.StopRequested()) std::this_thread::yield();
            throw dedup::EAbort();
        });
    ASSERT_NE(form_, nullptr);
    ASSERT_TRUE(form_->RunFiles({dir_ / "first.txt"}));
    // The drop has to meet a pass that is really running, so the test waits for the worker to say
    // so.
    ASSERT_TRUE(PumpUntil([&] { return holding.load(); }));
    ASSERT_TRUE(PostMessageW(form_->Handle(), WM_DROPFILES,
                             reinterpret_cast<WPARAM>(DropOf({dir_ / "second.txt"})), 0));
    int rounds = 0;  // the drop is served in the first; a few more to be sure
    // The condition counts its own calls and turns true at the 21st, which gives the window 20
    // rounds to handle the drop.
    PumpUntil([&] { return ++rounds > 20; });
    // This pass ends on a stop request and on nothing else, so without Escape the wait below would
    // run out its 30 s.
    PostMessageW(form_->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    ASSERT_TRUE(PumpUntil([&] { return !form_->IsRunning(); }));
    EXPECT_EQ(passed, std::vector<std::string>{dir_ / "first.txt"});
}

// The rule items end "Файл", after a separator and before the stop-list item, which is
// last: their positions there.
constexpr int kRuleCount = static_cast<int>(shell::kRuleItems.size());

HMENU FileMenu(const MainWindow* form) {
    return GetSubMenu(GetMenu(form->Handle()), 0);
}

// Counted from the end, so an item added higher up does not shift it. With four rules the menu has
// 10 items: this one is at 9, and RulePosition gives 9 - 4 + 0 = 5 for rule 0 and 8 for rule 3.
int ExceptItemPosition(const MainWindow* form) {
    return GetMenuItemCount(FileMenu(form)) - 1;
}

int RulePosition(const MainWindow* form, int rule) {
    return ExceptItemPosition(form) - kRuleCount + rule;
}

// The position has to exist. For a missing item GetMenuState answers -1, which has every bit set
// and would read as ticked.
bool Checked(const MainWindow* form, int rule) {
    return (GetMenuState(FileMenu(form), RulePosition(form, rule), MF_BYPOSITION) & MF_CHECKED) !=
           0;
}

std::vector<bool> CheckMarks(const MainWindow* form) {
    std::vector<bool> marks;
    for (int rule = 0; rule < kRuleCount; ++rule) marks.push_back(Checked(form, rule));
    return marks;
}

// What choosing the item with the mouse or the keys sends to the window.
void Choose(const MainWindow* form, int rule) {
    // The id is read from the menu, so the tests need not know the window's command numbers.
    // SendMessageW returns after the window has handled the command, so marks and kept values can
    // be checked right away, without pumping.
    const UINT id = GetMenuItemID(FileMenu(form), RulePosition(form, rule));
    SendMessageW(form->Handle(), WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

// The value kept for the rule: -1 when there is none or it is not a REG_DWORD.
long long KeptValue(int rule) {
    // Read straight from the registry and not through ReadRuleSettings, which gives "off" both for
    // a kept 0 and for no value. The wider return type keeps -1 apart from every DWORD.
    DWORD value = 0;
    DWORD size = sizeof value;
    const std::wstring name = dedup::windows::Widen(shell::kRuleItems[rule].settingsKey);
    if (RegGetValueW(HKEY_CURRENT_USER, kTestSettingsKey, name.c_str(), RRF_RT_REG_DWORD, nullptr,
                     &value, &size) != ERROR_SUCCESS) {
        return -1;
    }
    return value;
}

// Finds the box by its Russian caption, so the window must be a Russian one; in an English window
// this gives null.
HWND CheckBoxOf(const MainWindow* form) {
    return FindWindowExW(form->Handle(), nullptr, L"BUTTON", L"Удалить повтор с оригиналом");
}

using RuleItemsTest = WindowTest;

TEST_F(RuleItemsTest, StandInOrderBelowASeparatorAtTheEndOfTheFileMenu) {
    form_ = CreateForm(&NoPass);
    ASSERT_NE(form_, nullptr);
    EXPECT_EQ(GetMenuItemCount(GetMenu(form_->Handle())), 2);  // "Файл" and "Справка" alone
    const HMENU file = FileMenu(form_);
    // Open, Open the output's folder, separator, Exit; separator; the rules; the stop-list
    ASSERT_EQ(GetMenuItemCount(file), 4 + 1 + kRuleCount + 1);
    // Positions count from 0: the four items above take 0 to 3, so the separator is at 4 and the
    // first rule at 5.
    EXPECT_EQ(GetMenuState(file, 4, MF_BYPOSITION) & MF_SEPARATOR, UINT{MF_SEPARATOR});
    for (int rule = 0; rule < kRuleCount; ++rule) {
        wchar_t caption[64] = {};
        GetMenuStringW(file, RulePosition(form_, rule), caption, 64, MF_BYPOSITION);
        EXPECT_EQ(caption, dedup::windows::Widen(shell::kRuleItems[rule].caption.russian));
        // One mask tests four things at once: zero means that the item starts clear, is enabled,
        // and is neither a separator nor a submenu.
        EXPECT_EQ(GetMenuState(file, RulePosition(form_, rule), MF_BYPOSITION) &
                      (MF_CHECKED | MF_GRAYED | MF_SEPARATOR | MF_POPUP),
                  0u)
            << "item " << rule;
    }
    // The menu bar still takes one line: the window's client area is as it was laid out.
    RECT client{};
    GetClientRect(form_->Handle(), &client);
    EXPECT_EQ(client.right - client.left, 177);
    // The same 73 that ResultTest reaches from the result line: its top at 56 plus its height of
    // 17. A menu bar wrapped onto a second line would take its height from the client area.
    EXPECT_EQ(client.bottom - client.top, 73);
}

TEST_F(RuleItemsTest, EachItemTogglesItsOwnCheckMarkAndKeptValue) {
    form_ = CreateForm(&NoPass);
    ASSERT_NE(form_, nullptr);
    for (int rule = 0; rule < kRuleCount; ++rule) {
        // For rule 1 of four the marks must be false, true, false, false. Comparing the whole row
        // also catches an item that changes its neighbour.
        std::vector<bool> expected(kRuleCount, false);
        expected[rule] = true;
        Choose(form_, rule);
        EXPECT_EQ(CheckMarks(form_), expected) << "item " << rule << " ticked";
        EXPECT_EQ(KeptValue(rule), 1) << "item " << rule << " ticked";
        Choose(form_, rule);
        EXPECT_EQ(CheckMarks(form_), std::vector<bool>(kRuleCount, false))
            << "item " << rule << " cleared";
        // Clearing writes 0 and leaves the value in place, so -1 would be wrong here. The
        // stop-list differs: forgetting it removes its value.
        EXPECT_EQ(KeptValue(rule), 0) << "item " << rule << " cleared";
    }
}

TEST_F(RuleItemsTest, ANewWindowShowsTheItemsAsTheLastOneLeftThem) {
    form_ = CreateForm(&NoPass);
    ASSERT_NE(form_, nullptr);
    // Items 0 and 3 are chosen once and stay on; item 1 is chosen twice and ends off; item 2 is
    // left alone.
    Choose(form_, 0);
    Choose(form_, 3);
    Choose(form_, 1);
    Choose(form_, 1);
    // The first window and its object are gone before the next is made, so the marks can come from
    // the registry alone.
    Close();
    form_ = CreateForm(&NoPass);
    ASSERT_NE(form_, nullptr);
    EXPECT_EQ(CheckMarks(form_), (std::vector<bool>{true, false, false, true}));
}

TEST(RuleSettingsTest, OnlyANonZeroDwordTurnsARuleOn) {
    struct Case {
        DWORD type;
        // The raw bytes, lowest first, so 2, 0, 0, 0 is the number 2. It counts as on, since the
        // reader tests for non-zero and not for 1.
        std::vector<BYTE> data;
        bool on;
    };
    const Case cases[] = {
        {REG_DWORD, {1, 0, 0, 0}, true},   {REG_DWORD, {2, 0, 0, 0}, true},
        {REG_DWORD, {0, 0, 0, 0}, false},  {REG_SZ, {'1', 0, 0, 0}, false},  // L"1", not a number
        {REG_BINARY, {1, 0, 0, 0}, false},  // the right size, not the right type
    };
    for (const Case& c : cases) {
        // A plain TEST has no fixture to empty the key, so each round does it, and the last case's
        // value is removed after the loop.
        ForgetTestSettings();
        // Written with the system's call, because WriteRuleSetting can produce nothing but a
        // REG_DWORD of 0 or 1.
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kTestSettingsKey, L"ignoreCase", c.type,
                                  c.data.data(), static_cast<DWORD>(c.data.size())),
                  ERROR_SUCCESS);
        dedup::LineRules expected;
        // The whole set is compared, so a value that switched on some other rule would fail too.
        expected.ignoreCase = c.on;
        EXPECT_EQ(ReadRuleSettings(kTestSettingsKey), expected) << "type " << c.type;
    }
    ForgetTestSettings();
    EXPECT_EQ(ReadRuleSettings(kTestSettingsKey), dedup::LineRules{}) << "no key";
}

TEST_F(RuleItemsTest, ThePassRunsWithTheRulesTheItemsShowAndTheCheckBoxsMode) {
    struct Start {
        dedup::LineRules rules;
        dedup::DedupMode mode;
    };
    std::vector<Start> starts;
    form_ = MainWindow::Create(
        GetModuleHandleW(nullptr),
        [&](const dedup::PassOptions& options) -> shell::PassJob::Pass {
            // The rules are copied into the pass. options is a reference given for this call,
            // while the pass runs later, on the worker.
            return [&starts, rules = options.rules](const std::string&, dedup::DedupMode mode,
                                                    dedup::Progress&) {
                starts.push_back({rules, mode});
                return dedup::PassResult{};
            };
        },
        kTestSettingsKey, kRussian);
    ASSERT_NE(form_, nullptr);
    // A failed ASSERT inside the lambda leaves the lambda and not the test; the size checks below
    // then catch a run that did not take place.
    const auto run = [&] {
        ASSERT_TRUE(form_->RunFiles({dir_ / "list.txt"}));
        ASSERT_TRUE(PumpUntil([&] { return !form_->IsRunning(); }));
    };
    // Each round ticks one rule, runs, and clears it again, so every pass must see exactly one
    // rule on.
    for (int rule = 0; rule < kRuleCount; ++rule) {
        Choose(form_, rule);
        run();
        Choose(form_, rule);
        dedup::LineRules expected;
        expected.*shell::kRuleItems[rule].rule = true;
        // Has to be an ASSERT: back() on an empty list would be undefined.
        ASSERT_EQ(starts.size(), size_t(rule + 1));
        EXPECT_EQ(starts.back().rules, expected) << "item " << rule;
        EXPECT_EQ(starts.back().mode, dedup::DedupMode::KeepOne) << "item " << rule;
    }
    Choose(form_, 3);
    // BM_CLICK acts as a click of the mouse, so the box changes as it would for a user.
    SendMessageW(CheckBoxOf(form_), BM_CLICK, 0, 0);
    run();
    dedup::LineRules header;
    header.header = true;
    // Four rounds above and this run make 5 starts.
    ASSERT_EQ(starts.size(), size_t(kRuleCount + 1));
    EXPECT_EQ(starts.back().rules, header);
    EXPECT_EQ(starts.back().mode, dedup::DedupMode::DropWithOriginal);
}

TEST_F(RuleItemsTest, WhileAPassRunsTheItemsAreGrayedAndTakeNoToggle) {
    std::atomic<bool> holding{false};
    form_ = CreateForm([&](const std::string&, dedup::DedupMode, dedup::Progress& sink) {
        return HoldUntilStopped(holding, sink);
    });
    ASSERT_NE(form_, nullptr);
    ASSERT_TRUE(form_->RunFiles({dir_ / "list.txt"}));
    ASSERT_TRUE(PumpUntil([&] { return holding.load(); }));
    for (int rule = 0; rule < kRuleCount; ++rule) {
        EXPECT_NE(
            GetMenuState(FileMenu(form_), RulePosition(form_, rule), MF_BYPOSITION) & MF_GRAYED, 0u)
            << "item " << rule;
        // The system sends no command for a grayed item. Sending it by hand shows that the window
        // refuses the toggle itself and does not rely on the graying.
        Choose(form_, rule);
    }
    EXPECT_EQ(CheckMarks(form_), std::vector<bool>(kRuleCount, false));
    // -1 and not 0: the refused toggle must not have written anything, not even "off".
    EXPECT_EQ(KeptValue(0), -1);
    PostMessageW(form_->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    ASSERT_TRUE(PumpUntil([&] { return !form_->IsRunning(); }));
    for (int rule = 0; rule < kRuleCount; ++rule) {
        EXPECT_EQ(
            GetMenuState(FileMenu(form_), RulePosition(form_, rule), MF_BYPOSITION) & MF_GRAYED, 0u)
            << "item " << rule;
    }
}

// The core's pass as the items set it, on a list whose first line is also a line of the
// list: the exact bytes written.
struct CoreRulesCase {
    const char* name;
    std::vector<int> ticked;  // positions in shell::kRuleItems
    // Ticked, it runs the pass in DropWithOriginal mode, where a line that occurs more than once
    // leaves no copy.
    bool checkBox;
    std::string output;
};

void PrintTo(const CoreRulesCase& c, std::ostream* os) {
    *os << c.name;
}

// WindowTest already derives from testing::Test, so the parameter comes in through the interface
// alone; TestWithParam would add a second Test base.
class CorePassRulesTest : public WindowTest, public testing::WithParamInterface<CoreRulesCase> {};

TEST_P(CorePassRulesTest, WritesWhatTheTickedItemsAsk) {
    using dedup::testing::ReadFile;
    // With no rule the five lines give apple, fruit, pear. With the header rule the first fruit
    // stands apart, and pear, apple, pear, fruit sort to apple, fruit, pear below it. With the
    // check box as well, both pears go, while the lower fruit stays because the header does not
    // count as its repeat.
    dedup::testing::WriteFile(dir_ / "list.txt", "fruit\r\npear\r\napple\r\npear\r\nfruit\r\n");
    form_ = MainWindow::Create(GetModuleHandleW(nullptr), &MainWindow::CorePassFor,
                               kTestSettingsKey, kRussian);
    ASSERT_NE(form_, nullptr);
    // Rules and mode are set before RunFiles, because a batch takes its options when it starts.
    for (int rule : GetParam().ticked) Choose(form_, rule);
    if (GetParam().checkBox) SendMessageW(CheckBoxOf(form_), BM_CLICK, 0, 0);
    ASSERT_TRUE(form_->RunFiles({dir_ / "list.txt"}));
    ASSERT_TRUE(PumpUntil([&] { return !form_->IsRunning(); }));
    EXPECT_EQ(ReadFile(dir_ / "list_out.txt"), GetParam().output);
}

// keepOrder is item 0, header item 3.
INSTANTIATE_TEST_SUITE_P(
    Items, CorePassRulesTest,
    testing::Values(CoreRulesCase{"None", {}, false, "apple\r\nfruit\r\npear\r\n"},
                    CoreRulesCase{"KeepOrder", {0}, false, "fruit\r\npear\r\napple\r\n"},
                    CoreRulesCase{"Header", {3}, false, "fruit\r\napple\r\nfruit\r\npear\r\n"},
                    CoreRulesCase{
                        "KeepOrderAndHeader", {0, 3}, false, "fruit\r\npear\r\napple\r\nfruit\r\n"},
                    CoreRulesCase{"HeaderAndCheckBox", {3}, true, "fruit\r\napple\r\nfruit\r\n"}),
    [](const auto& info) { return info.param.name; });

// The window's controls by their ids.
HWND ControlOf(const MainWindow* form, int id) {
    return GetDlgItem(form->Handle(), id);
}
// main_window.h does not declare these ids, so they are repeated here and have to match the ones
// the window gives its controls.
constexpr int kButton1Id = 101, kCheckBox1Id = 102, kProgressBar1Id = 103, kResultLine1Id = 104;

std::wstring TextOf(HWND control) {
    // The reported length leaves out the terminator and may be larger than the text, so the buffer
    // gets one character more and is then cut to the count really copied. An empty caption gives a
    // buffer of 1, cut to 0.
    std::wstring text(GetWindowTextLengthW(control) + 1, L'\0');
    text.resize(GetWindowTextW(control, text.data(), static_cast<int>(text.size())));
    return text;
}

// Looks at the control's own style bit. IsWindowVisible would also ask about the parent, and
// Create leaves the window hidden, so it would answer false for every control.
bool Shown(HWND control) {
    return (GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE) != 0;
}

std::wstring MenuText(HMENU menu, int position) {
    wchar_t text[128] = {};
    // The buffer starts as zeros and a separator has no text to copy, so a separator reads as "",
    // as the expected menus write it.
    GetMenuStringW(menu, position, text, 128, MF_BYPOSITION);
    return text;
}

// The item "Open the output's folder", second in "Файл".
constexpr int kFolderItemPosition = 1;

bool FolderItemEnabled(const MainWindow* form) {
    return (GetMenuState(FileMenu(form), kFolderItemPosition, MF_BYPOSITION) & MF_GRAYED) == 0;
}

// Answers every error box of the window ("Nembrel") with OK while it lives, counting them.
class BoxWatch {
public:
    // An error box is modal and holds the test's thread in its own message loop, so another thread
    // has to find it and answer it.
    BoxWatch()
        : thread_([this] {
              while (!done_) {
                  // "#32770" is the system's class for dialogs, message boxes included. The title
                  // keeps the watch from answering another program's box.
                  if (HWND box = FindWindowW(L"#32770", L"Nembrel")) {
                      ++boxes;
                      // Posted, so this thread does not wait on the one that shows the box. It
                      // then waits for the box to vanish, as finding it again before it closed
                      // would count it twice.
                      PostMessageW(box, WM_COMMAND, IDOK, 0);
                      while (!done_ && IsWindow(box)) Sleep(5);
                  }
                  Sleep(10);
              }
          }) {}
    // The loop must be told to end before join, or join would wait for ever. A std::thread
    // destroyed while still joinable would end the whole program.
    ~BoxWatch() {
        done_ = true;
        thread_.join();
    }
    std::atomic<int> boxes{0};

private:
    std::atomic<bool> done_{false};
    // Declared last, because members are built in this order: the thread starts reading done_ and
    // boxes at once, and both must exist by then.
    std::thread thread_;
};

TEST(UserLanguageTest, RussianForRussianAloneEnglishOtherwise) {
    // Both Russian entries differ in the sublanguage alone, so it must not matter. Ukrainian
    // checks that a neighbouring language in the same script still gets English.
    const std::pair<LANGID, shell::Language> cases[] = {
        {MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA), kRussian},
        {MAKELANGID(LANG_RUSSIAN, SUBLANG_NEUTRAL), kRussian},
        {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), kEnglish},
        {MAKELANGID(LANG_UKRAINIAN, SUBLANG_UKRAINIAN_UKRAINE), kEnglish},
        {MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), kEnglish},
        {MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), kEnglish},
    };
    for (const auto& [id, language] : cases) EXPECT_EQ(LanguageForLangId(id), language) << id;
}

struct CaptionsCase {
    const char* name;
    shell::Language language;
    std::vector<std::string> controls;  // Start, the check box
    std::vector<std::string> menuBar;
    std::vector<std::string> fileMenu;  // by position; "" for a separator
    std::vector<std::string> helpMenu;
};

void PrintTo(const CaptionsCase& c, std::ostream* os) {
    *os << c.name;
}

class CaptionsTest : public WindowTest, public testing::WithParamInterface<CaptionsCase> {};

TEST_P(CaptionsTest, EveryCaptionInTheWindowsLanguage) {
    const CaptionsCase& c = GetParam();
    form_ = CreateForm(&NoPass, c.language);
    ASSERT_NE(form_, nullptr);
    const auto wide = [](const std::string& text) { return dedup::windows::Widen(text); };
    EXPECT_EQ(TextOf(ControlOf(form_, kButton1Id)), wide(c.controls[0]));
    EXPECT_EQ(TextOf(ControlOf(form_, kCheckBox1Id)), wide(c.controls[1]));
    // The caption fits beside the box, in a smaller font where it must.
    const HWND checkBox = ControlOf(form_, kCheckBox1Id);
    const std::wstring caption = TextOf(checkBox);
    HDC dc = GetDC(checkBox);
    // Measures with the font the box really draws in, which may be smaller than the window's. A
    // fresh device context would otherwise use the system's default font.
    const HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(checkBox, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
    // The old font goes back in before the context is released, so the control's font does not
    // stay selected in it.
    SelectObject(dc, old);
    ReleaseDC(checkBox, dc);
    // The window's width less the check mark and 6 pixels more: where the system's check mark is
    // 15 wide, the caption may take 177 - 15 - 6 = 156.
    EXPECT_LE(size.cx, 177 - GetSystemMetrics(SM_CXMENUCHECK) - 6);
    // A lower limit as well, so a caption that is empty or shrunk far too much does not pass as
    // one that fits.
    EXPECT_GT(size.cx, 100);
    const HMENU bar = GetMenu(form_->Handle());
    for (size_t i = 0; i < c.menuBar.size(); ++i)
        EXPECT_EQ(MenuText(bar, int(i)), wide(c.menuBar[i])) << "menu " << i;
    // Has to be an ASSERT, since the positions compared below mean nothing when the number of
    // items differs.
    ASSERT_EQ(GetMenuItemCount(FileMenu(form_)), int(c.fileMenu.size()));
    for (size_t i = 0; i < c.fileMenu.size(); ++i)
        EXPECT_EQ(MenuText(FileMenu(form_), int(i)), wide(c.fileMenu[i])) << "item " << i;
    for (size_t i = 0; i < c.helpMenu.size(); ++i)
        EXPECT_EQ(MenuText(GetSubMenu(bar, 1), int(i)), wide(c.helpMenu[i])) << "help " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Languages, CaptionsTest,
    testing::Values(CaptionsCase{"Russian",
                                 kRussian,
                                 {"Start", "Удалить повтор с оригиналом"},
                                 {"&Файл", "&Справка"},
                                 {"&Открыть\tCtrl+O", "Открыть &папку результата\tCtrl+Shift+O", "",
                                  "&Выход", "", "Сохранять порядок строк", "Без учёта регистра",
                                  "Без учёта пробелов", "Первая строка — заголовок",
                                  "Исключить строки из списка…"},
                                 {"О программе"}},
                    CaptionsCase{"English",
                                 kEnglish,
                                 {"Start", "Drop repeated lines with their original"},
                                 {"&File", "&Help"},
                                 {"&Open…\tCtrl+O", "Open the output's &folder\tCtrl+Shift+O", "",
                                  "E&xit", "", "Keep line order", "Ignore case", "Ignore spacing",
                                  "First line is a header", "Except the lines of a list…"},
                                 {"About"}}),
    [](const auto& info) { return info.param.name; });

// After each pass the result line takes the bar's place and says how it ended; the folder item
// is enabled when a file was written and shows the last one. Inputs: "a.txt" and "b.txt" hold
// lines, "gone.txt" is missing, "held" is a pass stopped mid-way.
struct ResultCase {
    const char* name;
    shell::Language language;
    std::vector<std::string> inputs;
    std::string line;
    std::string shown;  // the output the folder item shows; "" when it is grayed
    // How many error boxes the whole batch raises, not how many files it has.
    int boxes;
};

void PrintTo(const ResultCase& c, std::ostream* os) {
    *os << c.name;
}

class ResultTest : public WindowTest, public testing::WithParamInterface<ResultCase> {};

TEST_P(ResultTest, TheResultLineSaysHowThePassEnded) {
    const ResultCase& c = GetParam();
    // Four lines with pear twice: read 4, distinct 3, and in the default mode one copy of each is
    // written, so 3 again.
    dedup::testing::WriteFile(dir_ / "a.txt", "pear\r\nApple\r\npear\r\nfig\r\n");
    dedup::testing::WriteFile(dir_ / "b.txt", "one\r\n");
    std::atomic<bool> holding{false};
    const shell::PassJob::Pass held = [&](const std::string&, dedup::DedupMode,
                                          dedup::Progress& sink) -> dedup::PassResult {
        sink.SetMin(0);
        sink.SetMax(100);
        // A position well above the minimum, so the test can tell the bar of a running pass from
        // the emptied bar after the stop.
        sink.SetPosition(60);
        holding = true;
        while (!sink.StopRequested()) std::this_thread::yield();
        throw dedup::EAbort();
    };
    // "held" is a mark for this case and not a file: it picks the pass above in place of the
    // core's.
    const bool stops = c.inputs == std::vector<std::string>{"held"};
    form_ = MainWindow::Create(
        GetModuleHandleW(nullptr),
        [&](const dedup::PassOptions& options) {
            return stops ? held : MainWindow::CorePassFor(options);
        },
        kTestSettingsKey, c.language);
    ASSERT_NE(form_, nullptr);
    std::vector<std::string> shown;
    // Takes the place of the call that opens Explorer, and notes the path instead.
    form_->SetShowFile([&shown](const std::string& path) { shown.push_back(path); });
    const HWND line = ControlOf(form_, kResultLine1Id);
    const HWND bar = ControlOf(form_, kProgressBar1Id);
    EXPECT_FALSE(Shown(line));
    EXPECT_TRUE(Shown(bar));
    EXPECT_FALSE(FolderItemEnabled(form_));

    std::vector<std::string> paths;
    for (const std::string& input : c.inputs) paths.push_back(dir_ / input);
    // Built before the run starts, because a box shown with nobody to answer it would block the
    // pump.
    BoxWatch watch;
    ASSERT_TRUE(form_->RunFiles(paths));
    // Checked with no pumping in between: the item must already be disabled when RunFiles returns.
    EXPECT_FALSE(FolderItemEnabled(form_));
    if (stops) {
        ASSERT_TRUE(PumpUntil([&] { return holding.load(); }));
        int rounds = 0;  // the bar shows where the pass is held
        PumpUntil([&] { return ++rounds > 20; });
        EXPECT_GT(SendMessageW(bar, PBM_GETPOS, 0, 0), 0);
        PostMessageW(form_->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    }
    ASSERT_TRUE(PumpUntil([&] { return !form_->IsRunning(); }));

    EXPECT_EQ(TextOf(line), dedup::windows::Widen(c.line));
    EXPECT_TRUE(Shown(line));
    EXPECT_FALSE(Shown(bar));
    RECT place{};
    GetWindowRect(line, &place);
    // GetWindowRect answers in screen coordinates. The rectangle is converted as two points, its
    // corners, to the window's client area, so the numbers below do not depend on where the window
    // stands.
    MapWindowPoints(nullptr, form_->Handle(), reinterpret_cast<POINT*>(&place), 2);
    EXPECT_EQ(place.left, 0);
    EXPECT_EQ(place.top, 56);
    EXPECT_EQ(place.right - place.left, 177);
    EXPECT_EQ(place.bottom - place.top, 17);
    EXPECT_EQ(watch.boxes.load(), c.boxes);
    if (stops) {
        PBRANGE range{};
        SendMessageW(bar, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
        // Compared with the low end of the bar's own range, since an empty bar is one at its
        // minimum, whatever that is.
        EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), range.iLow);
    }
    EXPECT_EQ(FolderItemEnabled(form_), !c.shown.empty());
    // Sent even when the item is grayed; in those cases the window must show nothing and the list
    // stays empty.
    SendMessageW(form_->Handle(), WM_COMMAND,
                 MAKEWPARAM(GetMenuItemID(FileMenu(form_), kFolderItemPosition), 0), 0);
    EXPECT_EQ(shown, c.shown.empty() ? std::vector<std::string>{}
                                     : std::vector<std::string>{dir_ / c.shown});
}

// The tooltip the window shows over one of its controls.
std::wstring ToolTipOf(const MainWindow* form, HWND control) {
    HWND tips = nullptr;
    // Each search goes on from the window found before, so all the tooltip windows on the desktop
    // are tried until one is owned by this form.
    while ((tips = FindWindowExW(nullptr, tips, TOOLTIPS_CLASSW, nullptr)) != nullptr) {
        if (GetWindow(tips, GW_OWNER) == form->Handle()) break;
    }
    // A text that no expectation uses, so a missing tooltip window is told apart from an empty
    // tooltip.
    if (tips == nullptr) return L"<no tooltips>";
    std::wstring text(1024, L'\0');
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = form->Handle();
    // A tool is looked up by its window and id together; here the id is the control's handle.
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = text.data();
    SendMessageW(tips, TTM_GETTEXTW, text.size(), reinterpret_cast<LPARAM>(&tool));
    text.resize(wcslen(text.c_str()));
    return text;
}

// The rules in force are on the bar's tooltip, follow the items, and end the result's
// tooltip once a pass has ended.
TEST_F(RuleItemsTest, TheRulesInForceAreOnTheTooltips) {
    form_ = CreateForm(&NoPass, kEnglish);
    ASSERT_NE(form_, nullptr);
    const HWND bar = ControlOf(form_, kProgressBar1Id);
    EXPECT_EQ(ToolTipOf(form_, bar), L"Rules: none");
    Choose(form_, 0);
    // The names follow the order of the items in the menu, parted by commas.
    Choose(form_, 1);
    EXPECT_EQ(ToolTipOf(form_, bar), L"Rules: Keep line order, Ignore case");
    ASSERT_TRUE(form_->RunFiles({dir_ / "list.txt"}));
    ASSERT_TRUE(PumpUntil([&] { return !form_->IsRunning(); }));
    EXPECT_EQ(ToolTipOf(form_, ControlOf(form_, kResultLine1Id)),
              dedup::windows::Widen("Done\n" + (dir_ / "list_out.txt") +
                                    ": read 0, distinct 0, written 0\n"
                                    "Rules: Keep line order, Ignore case"));
    // The result line covers the bar's place by now, yet the bar's tooltip must keep following the
    // items.
    Choose(form_, 1);
    EXPECT_EQ(ToolTipOf(form_, bar), L"Rules: Keep line order");
}

// A stop raises no box, and a failure raises one. In the batches one file of three fails and the
// others are still written, so the folder item shows b_out.txt, the last output, and not
// a_out.txt.
INSTANTIATE_TEST_SUITE_P(
    Endings, ResultTest,
    testing::Values(
        ResultCase{"FinishedEnglish",
                   kEnglish,
                   {"a.txt"},
                   "Done: a_out.txt \u2014 read 4, distinct 3, written 3",
                   "a_out.txt",
                   0},
        ResultCase{"FinishedRussian",
                   kRussian,
                   {"a.txt"},
                   "Готово: a_out.txt \u2014 прочитано 4, различных 3, записано 3",
                   "a_out.txt",
                   0},
        ResultCase{"StoppedEnglish", kEnglish, {"held"}, "Stopped: nothing written", "", 0},
        ResultCase{"StoppedRussian", kRussian, {"held"}, "Остановлено: ничего не записано", "", 0},
        ResultCase{"FailedEnglish", kEnglish, {"gone.txt"}, "Failed: gone.txt", "", 1},
        ResultCase{"FailedRussian", kRussian, {"gone.txt"}, "Ошибка: gone.txt", "", 1},
        ResultCase{"BatchEnglish",
                   kEnglish,
                   {"a.txt", "gone.txt", "b.txt"},
                   "Done: files written 2, failed 1",
                   "b_out.txt",
                   1},
        ResultCase{"BatchRussian",
                   kRussian,
                   {"a.txt", "gone.txt", "b.txt"},
                   "Готово: записано файлов 2, с ошибкой 1",
                   "b_out.txt",
                   1}),
    [](const auto& info) { return info.param.name; });

// The stop-list item: what it shows, asks and keeps, and the list every pass then takes.
// Its dialog is a stand-in that counts the times it is asked.
class ExceptItemTest : public WindowTest {
protected:
    // A window of the tests' own key whose passes note the options they start with and
    // write nothing.
    void Open(shell::Language language = kRussian) {
        // Closes the window before, so a second Open in one test shows what the registry alone
        // brings back. asked_ and started_ belong to the fixture and carry on across windows.
        Close();
        form_ = MainWindow::Create(
            GetModuleHandleW(nullptr),
            [this](const dedup::PassOptions& options) -> shell::PassJob::Pass {
                // The options are captured by value, because the pass runs after the call that
                // received them has returned.
                return [this, options](const std::string&, dedup::DedupMode, dedup::Progress&) {
                    started_.push_back(options);
                    return dedup::PassResult{};
                };
            },
            kTestSettingsKey, language);
        ASSERT_NE(form_, nullptr);
        // Set on each new window, as the replacement belongs to the window's object and goes with
        // it.
        form_->SetAskForList([this]() -> std::optional<std::string> {
            ++asked_;
            return answer_;
        });
    }
    void ChooseExceptItem() {
        const UINT id = GetMenuItemID(FileMenu(form_), ExceptItemPosition(form_));
        SendMessageW(form_->Handle(), WM_COMMAND, MAKEWPARAM(id, 0), 0);
    }
    bool ExceptItemTicked() const {
        return (GetMenuState(FileMenu(form_), ExceptItemPosition(form_), MF_BYPOSITION) &
                MF_CHECKED) != 0;
    }
    std::wstring ExceptItemCaption() const {
        wchar_t caption[128] = {};
        GetMenuStringW(FileMenu(form_), ExceptItemPosition(form_), caption, 128, MF_BYPOSITION);
        return caption;
    }
    void Run() {
        ASSERT_TRUE(form_->RunFiles({dir_ / "list.txt"}));
        ASSERT_TRUE(PumpUntil([&] { return !form_->IsRunning(); }));
    }

    // Empty until a test sets it, which the window takes as a cancelled dialog.
    std::optional<std::string> answer_;  // what the stand-in dialog answers
    int asked_ = 0;
    std::vector<dedup::PassOptions> started_;
};

// The marker keeps "no value" apart from a value that is kept but empty.
std::wstring KeptExceptList() {
    wchar_t value[1024] = {};
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, kTestSettingsKey, L"exceptList", RRF_RT_REG_SZ, nullptr,
                     value, &size) != ERROR_SUCCESS) {
        return L"<none>";
    }
    return value;
}

TEST_F(ExceptItemTest, AsksForAListKeepsItAndForgetsIt) {
    // The name mixes Cyrillic letters, spaces and '&', so both the conversion from UTF-8 and the
    // doubling of '&' in the caption are put to the test.
    const std::string list = dir_ / "стоп & лист.txt";
    answer_ = list;
    Open();
    EXPECT_FALSE(ExceptItemTicked());
    ChooseExceptItem();
    EXPECT_EQ(asked_, 1);
    const auto showsList = [&] {
        EXPECT_TRUE(ExceptItemTicked());
        // "&&" is how the menu shows one '&'.
        EXPECT_EQ(ExceptItemCaption(), L"Исключить строки из списка: стоп && лист.txt");
        EXPECT_EQ(KeptExceptList(), dedup::windows::Widen(list));
        EXPECT_EQ(ToolTipOf(form_, ControlOf(form_, kProgressBar1Id)),
                  dedup::windows::Widen("Правила: Исключить строки из списка " + list));
    };
    showsList();
    // A new window must show the list from the registry. The count of 1 checked further down also
    // proves that it did not ask again.
    Open();
    showsList();

    // The item is ticked now, so the same command forgets the list instead of asking for one.
    ChooseExceptItem();
    EXPECT_EQ(asked_, 1);  // nothing asked: the list is forgotten
    const auto showsNone = [&] {
        EXPECT_FALSE(ExceptItemTicked());
        EXPECT_EQ(ExceptItemCaption(), L"Исключить строки из списка…");
        EXPECT_EQ(KeptExceptList(), L"<none>");
        EXPECT_EQ(ToolTipOf(form_, ControlOf(form_, kProgressBar1Id)), L"Правила: нет");
    };
    showsNone();
    // A value left in the registry would bring the list back in this window.
    Open();
    showsNone();
}

TEST_F(ExceptItemTest, ADialogCancelledLeavesItClearAndKeepsNothing) {
    Open(kEnglish);
    ChooseExceptItem();
    EXPECT_EQ(asked_, 1);
    EXPECT_FALSE(ExceptItemTicked());
    EXPECT_EQ(ExceptItemCaption(), L"Except the lines of a list…");
    EXPECT_EQ(KeptExceptList(), L"<none>");
    Run();
    ASSERT_EQ(started_.size(), size_t{1});
    // No list at all, as opposed to a list with an empty path in it, which a pass would have to
    // open.
    EXPECT_EQ(started_[0].exceptLists, std::vector<std::string>{});
}

TEST_F(ExceptItemTest, EveryPassTakesTheListBesideTheRulesUntilItIsForgotten) {
    const std::string list = dir_ / "stop.txt";
    answer_ = list;
    Open(kEnglish);
    Choose(form_, 1);
    ChooseExceptItem();
    // The caption shows the file's name alone; the options checked below hold the whole path.
    EXPECT_EQ(ExceptItemCaption(), L"Except the lines of a list: stop.txt");
    Run();
    Run();
    // The third run comes after this, so passes 0 and 1 must have the list and pass 2 must not,
    // while the rule stays on in all three.
    ChooseExceptItem();
    Run();
    dedup::LineRules ignoreCase;
    ignoreCase.ignoreCase = true;
    ASSERT_EQ(started_.size(), size_t{3});
    for (int i : {0, 1}) {
        EXPECT_EQ(started_[i].rules, ignoreCase) << "pass " << i;
        EXPECT_EQ(started_[i].exceptLists, std::vector<std::string>{list}) << "pass " << i;
    }
    EXPECT_EQ(started_[2].rules, ignoreCase);
    EXPECT_EQ(started_[2].exceptLists, std::vector<std::string>{});
    EXPECT_EQ(ToolTipOf(form_, ControlOf(form_, kResultLine1Id)),
              dedup::windows::Widen("Done\n" + (dir_ / "list_out.txt") +
                                    ": read 0, distinct 0, written 0\nRules: Ignore case"));
}

TEST_F(ExceptItemTest, WhileAPassRunsItIsGrayedAndTakesNoToggle) {
    // A real answer is ready, so if the window did ask, the item would become ticked and the test
    // would notice.
    answer_ = dir_ / "stop.txt";
    std::atomic<bool> holding{false};
    form_ = CreateForm([&](const std::string&, dedup::DedupMode, dedup::Progress& sink) {
        return HoldUntilStopped(holding, sink);
    });
    ASSERT_NE(form_, nullptr);
    form_->SetAskForList([this]() -> std::optional<std::string> {
        ++asked_;
        return answer_;
    });
    ASSERT_TRUE(form_->RunFiles({dir_ / "list.txt"}));
    ASSERT_TRUE(PumpUntil([&] { return holding.load(); }));
    EXPECT_NE(GetMenuState(FileMenu(form_), ExceptItemPosition(form_), MF_BYPOSITION) & MF_GRAYED,
              0u);
    ChooseExceptItem();
    // The refusal must come before the dialog: asking and then dropping the answer would give 1.
    EXPECT_EQ(asked_, 0);
    EXPECT_FALSE(ExceptItemTicked());
    PostMessageW(form_->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    ASSERT_TRUE(PumpUntil([&] { return !form_->IsRunning(); }));
    EXPECT_EQ(GetMenuState(FileMenu(form_), ExceptItemPosition(form_), MF_BYPOSITION) & MF_GRAYED,
              0u);
}

TEST(RuleSettingsTest, OnlyAStringValueNamesAStopList) {
    struct Case {
        DWORD type;
        std::wstring data;
        std::string list;
    };
    const Case cases[] = {
        {REG_SZ, L"C:\\Lists\\стоп.txt", "C:\\Lists\\стоп.txt"},
        {REG_SZ, L"", ""},
        {REG_BINARY, L"C:\\stop.txt", ""},
        {REG_MULTI_SZ, L"C:\\stop.txt", ""},
    };
    for (const Case& c : cases) {
        ForgetTestSettings();
        // The size is in bytes and counts the terminator, so even the empty string is stored as 2
        // bytes.
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kTestSettingsKey, L"exceptList", c.type,
                                  c.data.c_str(),
                                  static_cast<DWORD>((c.data.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
        EXPECT_EQ(ReadExceptListSetting(kTestSettingsKey), c.list) << "type " << c.type;
    }
    ForgetTestSettings();
    EXPECT_EQ(ReadExceptListSetting(kTestSettingsKey), "") << "no key";
    // Neither value nor key exists here; the system reports that as not found, which the writer
    // takes as done.
    EXPECT_TRUE(WriteExceptListSetting(kTestSettingsKey, "")) << "nothing to remove";
    ForgetTestSettings();
}

}  // namespace
