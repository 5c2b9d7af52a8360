// The program's entry on Windows: the common controls, the one window, the message loop.

#include <windows.h>
// <windows.h> first: the other system headers use its types.
#include <commctrl.h>

#include <exception>

#include "error_box.h"
#include "main_window.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    try {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&controls);
        MainWindow* form = MainWindow::Create(instance, shell::CorePass);
        if (form == nullptr) return 0;
        const HWND window = form->Handle();
        const HACCEL accelerators = form->Accelerators();
        ShowWindow(window, show);
        UpdateWindow(window);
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
