// The window's object is deleted exactly once whichever way the system refuses the window:
// by Create when the window never had a message, by the window itself (WM_NCDESTROY) once
// WM_NCCREATE has handed it the object. Files dropped on the window (WM_DROPFILES, as
// Explorer sends it) are each written, and a drop while a pass runs is not taken.

#include "main_window.h"

#include <gtest/gtest.h>
#include <shellapi.h>
#include <shlobj.h>  // DROPFILES
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "dedup/exceptions.h"
#include "dedup/files/wide_text_windows.h"
#include "test_files.h"

namespace {

// The first block of a MainWindow's size allocated while watching is the window's object:
// its deletes are counted, and a second one is kept from the heap.
bool watching = false;
void* watched = nullptr;
int watchedDeletes = 0;

}  // namespace

void* operator new(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    if (block == watched) {  // the object is gone and its place taken: stop watching
        watched = nullptr;
        watching = false;
    } else if (watching && watched == nullptr && size == sizeof(MainWindow)) {
        watched = block;
    }
    return block;
}

namespace {

void Release(void* block) noexcept {
    if (block != nullptr && block == watched && ++watchedDeletes > 1) return;
    std::free(block);
}

}  // namespace

void operator delete(void* block) noexcept {
    Release(block);
}

void operator delete(void* block, std::size_t) noexcept {
    Release(block);
}

namespace {

enum class Refusal {
    kBeforeTheFirstMessage,  // the CBT hook refuses the window
    kOnCreate,               // WM_CREATE answers -1, after WM_NCCREATE
};

Refusal refusal;
WNDPROC formProcedure = nullptr;
bool sawNcCreate = false;

LRESULT CALLBACK RefusingProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) sawNcCreate = true;
    if (message == WM_CREATE) return -1;
    return CallWindowProcW(formProcedure, window, message, w, l);
}

// Acts on the main window only: the system may create windows of its own meanwhile.
LRESULT CALLBACK CreationHook(int code, WPARAM w, LPARAM l) {
    wchar_t className[16] = {};
    const HWND window = reinterpret_cast<HWND>(w);
    if (code == HCBT_CREATEWND && GetClassNameW(window, className, 16) > 0 &&
        std::wstring_view(className) == L"TForm1") {
        if (refusal == Refusal::kBeforeTheFirstMessage) return 1;
        formProcedure = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
            window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RefusingProcedure)));
    }
    return CallNextHookEx(nullptr, code, w, l);
}

struct RefusalCase {
    const char* name;
    Refusal refusal;
    bool nccreateCame;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusedWindowTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedWindowTest, DeletesTheObjectOnce) {
    refusal = GetParam().refusal;
    sawNcCreate = false;
    watched = nullptr;
    watchedDeletes = 0;
    const HHOOK hook = SetWindowsHookExW(WH_CBT, &CreationHook, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    watching = true;
    MainWindow* form = MainWindow::Create(
        GetModuleHandleW(nullptr),
        [](const std::string&, dedup::DedupMode, dedup::Progress&) { return dedup::PassResult{}; });
    watching = false;
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(form, nullptr);
    EXPECT_EQ(sawNcCreate, GetParam().nccreateCame);
    EXPECT_EQ(watchedDeletes, 1);
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusedWindowTest,
                         testing::Values(RefusalCase{"BeforeTheFirstMessage",
                                                     Refusal::kBeforeTheFirstMessage, false},
                                         RefusalCase{"OnCreate", Refusal::kOnCreate, true}),
                         [](const auto& info) { return info.param.name; });

// A DROPFILES block naming files, as Explorer hands it to the window it drops on.
HGLOBAL DropOf(const std::vector<std::string>& paths) {
    std::wstring names;
    for (const std::string& path : paths) names += dedup::windows::Widen(path) + L'\0';
    names += L'\0';
    const size_t bytes = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
    const HGLOBAL block = GlobalAlloc(GHND, bytes);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(block));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(),
                names.size() * sizeof(wchar_t));
    GlobalUnlock(block);
    return block;
}

// Serves the thread's messages until done() or 30 s have passed; tells whether done().
template <typename Done>
bool PumpUntil(Done done) {
    for (int i = 0; i < 30000 && !done(); ++i) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(1);
    }
    return done();
}

class DroppedFilesTest : public testing::Test {
protected:
    void TearDown() override {
        if (form_ != nullptr) DestroyWindow(form_->Handle());
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    MainWindow* form_ = nullptr;
    dedup::testing::TempDir dir_;
};

TEST_F(DroppedFilesTest, TwoDroppedFilesAreBothWritten) {
    using dedup::testing::ReadFile;
    dedup::testing::WriteFile(dir_ / "a.txt", "pear\r\napple\r\npear\r\n");
    dedup::testing::WriteFile(dir_ / "b.txt", "2\n1\n2\n");
    form_ = MainWindow::Create(GetModuleHandleW(nullptr), shell::CorePass);
    ASSERT_NE(form_, nullptr);
    ASSERT_TRUE(PostMessageW(form_->Handle(), WM_DROPFILES,
                             reinterpret_cast<WPARAM>(DropOf({dir_ / "a.txt", dir_ / "b.txt"})),
                             0));
    ASSERT_TRUE(PumpUntil([&] { return form_->IsRunning(); }));
    ASSERT_TRUE(PumpUntil([&] { return !form_->IsRunning(); }));
    EXPECT_EQ(ReadFile(dir_ / "a_out.txt"), "apple\r\npear\r\n");
    EXPECT_EQ(ReadFile(dir_ / "b_out.txt"), "1\r\n2\r\n");
}

TEST_F(DroppedFilesTest, ADropWhileAPassRunsIsNotTaken) {
    std::atomic<bool> holding{false};
    std::vector<std::string> passed;
    form_ = MainWindow::Create(
        GetModuleHandleW(nullptr),
        [&](const std::string& path, dedup::DedupMode, dedup::Progress& sink) -> dedup::PassResult {
            passed.push_back(path);
            holding = true;
            while (!sink.StopRequested()) std::this_thread::yield();
            throw dedup::EAbort();
        });
    ASSERT_NE(form_, nullptr);
    ASSERT_TRUE(form_->RunFiles({dir_ / "first.txt"}));
    ASSERT_TRUE(PumpUntil([&] { return holding.load(); }));
    ASSERT_TRUE(PostMessageW(form_->Handle(), WM_DROPFILES,
                             reinterpret_cast<WPARAM>(DropOf({dir_ / "second.txt"})), 0));
    int rounds = 0;  // the drop is served in the first; a few more to be sure
    PumpUntil([&] { return ++rounds > 20; });
    PostMessageW(form_->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    ASSERT_TRUE(PumpUntil([&] { return !form_->IsRunning(); }));
    EXPECT_EQ(passed, std::vector<std::string>{dir_ / "first.txt"});
}

}  // namespace
