// The program's entry on Windows: the common controls, the one window, the message loop.
// Files named on the command line ("Open with") are run as soon as the window shows.

#include <windows.h>
// <windows.h> first: the other system headers use its types.
#include <commctrl.h>
#include <shellapi.h>

#include <exception>
#include <string>
#include <vector>

#include "dedup/files/wide_text_windows.h"
#include "error_box.h"
#include "main_window.h"

namespace {

// The files named on the command line, split as the system splits it (quotes, backslashes),
// each made full from the current folder as the open dialog gives a chosen file; UTF-8.
std::vector<std::string> InputFilesFromCommandLine() {
    std::vector<std::string> files;
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr) return files;
    for (int i = 1; i < count; ++i) {
        std::wstring full(GetFullPathNameW(arguments[i], 0, nullptr, nullptr) + 1, L'\0');
        const DWORD length =
            GetFullPathNameW(arguments[i], static_cast<DWORD>(full.size()), full.data(), nullptr);
        full.resize(length > 0 && length < full.size() ? length : 0);
        files.push_back(dedup::windows::Narrow(full.empty() ? arguments[i] : full));
    }
    LocalFree(arguments);
    return files;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    try {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&controls);
        MainWindow* form = MainWindow::Create(instance, &MainWindow::CorePassFor);
        if (form == nullptr) return 0;
        const HWND window = form->Handle();
        const HACCEL accelerators = form->Accelerators();
        ShowWindow(window, show);
        UpdateWindow(window);
        form->RunFiles(InputFilesFromCommandLine());
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            if (TranslateAcceleratorW(window, accelerators, &message)) continue;
            // Tab between the controls, Escape as IDCANCEL, Space on the focused button.
            if (IsDialogMessageW(window, &message)) continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    } catch (...) {
        ShowFailure(nullptr, std::current_exception());
    }
    return 0;
}
