#include "file_manager.h"

#include <windows.h>
// After <windows.h>: it uses its types.
#include <objbase.h>
#include <shlobj.h>

#include "dedup/files/wide_text_windows.h"

void ShowInExplorer(const std::string& path) {
    // The shell's call needs COM on this thread; a thread that has it already keeps it.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (PIDLIST_ABSOLUTE item = ILCreateFromPathW(dedup::windows::Widen(path).c_str())) {
        SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
        ILFree(item);
    }
    if (SUCCEEDED(com)) CoUninitialize();
}
