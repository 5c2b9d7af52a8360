// The window's object is deleted exactly once whichever way the system refuses the window:
// by Create when the window never had a message, by the window itself (WM_NCDESTROY) once
// WM_NCCREATE has handed it the object.

#include "main_window.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <new>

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

}  // namespace
