/*
 * Runs the main window: Create builds the menu and the frame, Procedure finds the object behind a
 * message, and Handle passes it to a handler. The button, the Open item and dropped files lead to
 * RunFiles, which locks the controls, starts a job and sets a timer. OnTimer draws the job's
 * figures and, once it has finished, frees it, unlocks the controls and shows the outcome. The
 * handlers share job_: while it is set, new files and changes of rules or stop list are refused,
 * and closing the window only asks the job to stop.
 */
#include "main_window.h"
// After <windows.h> (in main_window.h): these use its types.
#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "dedup/files/wide_text_windows.h"
#include "error_box.h"
#include "file_manager.h"
#include "nembrel_version.h"
#include "shell/except_list.h"
#include "shell/result_text.h"
#include "shell/rule_items.h"
#include "shell/window_texts.h"

namespace {

constexpr wchar_t kClassName[] = L"TForm1";
// No sizing border and no maximize box: the controls have fixed places in pixels and do not follow
// a change of size.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// A caption of the windows' shared texts, for the system's wide calls.
std::wstring Wide(std::string_view text) {
    return dedup::windows::Widen(text);
}

// Ids clear of IDOK and IDCANCEL, which the dialog keys send.
enum : int {
    kButton1 = 101,
    kCheckBox1 = 102,
    kProgressBar1 = 103,
    kResultLine1 = 104,
    kN2 = 202,
    kN4 = 204,
    kN6 = 206,
    kN12 = 207,
    kN13 = 208,            // the stop-list item
    // Keep this the highest id, as the rules take 210, 211 and so on upward from it.
    kFirstRuleItem = 210,  // one id for each of shell::kRuleItems, in their order
};
constexpr UINT_PTR kRefreshTimer = 1;
constexpr UINT kRefreshMilliseconds = 15;
constexpr int kIconResource = 1;

// The window's font, an 8-point MS Sans Serif at 96 pixels per inch, at a pixel size.
HFONT FontOfPixels(int pixels) {
    // A negative height asks for the height of the characters without the internal leading. Eight
    // points at 96 pixels per inch are 8 * 96 / 72 = 10.67, hence the 11 that CreateControls
    // passes.
    return CreateFontW(-pixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, L"MS Sans Serif");
}

}  // namespace

// The settingsKey_ member must be declared ahead of rules_ and exceptList_: members are
// initialised in the order of declaration, and both read it here. The settings are loaded this
// early because Create ticks the menu items from them before there is a window.
MainWindow::MainWindow(HINSTANCE instance, PassFor passFor, std::wstring settingsKey,
                       shell::Language language)
    : instance_(instance),
      passFor_(std::move(passFor)),
      settingsKey_(std::move(settingsKey)),
      language_(language),
      rules_(ReadRuleSettings(settingsKey_)),
      exceptList_(ReadExceptListSetting(settingsKey_)),
      showFile_(&ShowInExplorer),
      askForList_([this] { return AskForListInDialog(); }),
      fileName_(32768, L'\0') {}

shell::PassJob::Pass MainWindow::CorePassFor(const dedup::PassOptions& options) {
    return shell::CorePassWith(options);
}

// Returns the object with its window still hidden, or null when the window could not be created.
// The window owns the object, so a caller must not delete it, nor use it once the window is
// destroyed.
MainWindow* MainWindow::Create(HINSTANCE instance, PassFor passFor, std::wstring settingsKey,
                               shell::Language language) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &MainWindow::Procedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kIconResource));
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconResource),
                                                        IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), 0));
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    // The system expects a colour index plus one here, so that index 0 can be told from no brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kClassName;
    // The result is not looked at: if an earlier Create has registered the class, this call fails
    // and the first registration serves.
    RegisterClassExW(&windowClass);

    // The window takes the object at WM_NCCREATE and deletes it at WM_NCDESTROY, also when
    // its creation fails after that; until then the object is still this one's to delete.
    std::unique_ptr<MainWindow> owned(
        new MainWindow(instance, std::move(passFor), std::move(settingsKey), language));
    // Taken now because WM_NCCREATE empties owned during CreateWindowExW, while accelerators_ and
    // the return value still need the object.
    MainWindow* self = owned.get();
    const auto in = [language](const shell::Text& text) { return Wide(text.In(language)); };
    HMENU menu = CreateMenu();
    HMENU N1 = CreatePopupMenu();
    AppendMenuW(N1, MF_STRING, kN2, (in(shell::kOpenItemCaption) + L"\tCtrl+O").c_str());
    // Greyed until ShowResult has an output file to point to.
    AppendMenuW(N1, MF_STRING | MF_GRAYED, kN12,
                (in(shell::kOpenFolderItemCaption) + L"\tCtrl+Shift+O").c_str());
    AppendMenuW(N1, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(N1, MF_STRING, kN4, in(shell::kExitItemCaption).c_str());
    AppendMenuW(N1, MF_SEPARATOR, 0, nullptr);
    for (size_t i = 0; i < shell::kRuleItems.size(); ++i) {
        const shell::RuleItem& item = shell::kRuleItems[i];
        AppendMenuW(N1, MF_STRING | (self->rules_.*item.rule ? MF_CHECKED : MF_UNCHECKED),
                    kFirstRuleItem + i, in(item.caption).c_str());
    }
    AppendMenuW(N1, MF_STRING | (self->exceptList_.empty() ? MF_UNCHECKED : MF_CHECKED), kN13,
                Wide(shell::ExceptItemCaption(self->exceptList_, language)).c_str());
    HMENU N5 = CreatePopupMenu();
    AppendMenuW(N5, MF_STRING, kN6, in(shell::kAboutItemCaption).c_str());
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(N1),
                in(shell::kFileMenuCaption).c_str());
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(N5),
                in(shell::kHelpMenuCaption).c_str());
    self->MainMenu1 = menu;

    // Grows the client area of 177 by 73 pixels by the caption, the borders and, through TRUE, a
    // menu bar, so that the controls get their full room.
    RECT frame{0, 0, shell::kClientWidth, shell::kClientHeight};
    AdjustWindowRectEx(&frame, kStyle, TRUE, 0);
    HWND window = CreateWindowExW(0, kClassName, Wide(shell::kFormCaption).c_str(), kStyle, 197,
                                  123, frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                  menu, instance, &owned);
    if (window == nullptr) {
        DestroyMenu(menu);
        return nullptr;
    }
    // Each key sends the id of its menu item, so key and item meet in OnCommand. The key names
    // after the tabs in the captions are only text; a changed shortcut has to be changed in both
    // places.
    ACCEL keys[] = {{FCONTROL | FVIRTKEY, 'O', kN2}, {FCONTROL | FSHIFT | FVIRTKEY, 'O', kN12}};
    self->accelerators_ = CreateAcceleratorTableW(keys, 2);
    return self;
}

LRESULT CALLBACK MainWindow::Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
        auto* owner = static_cast<std::unique_ptr<MainWindow>*>(
            reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
        MainWindow* self = owner->release();  // from here on WM_NCDESTROY deletes it
        // Set here because CreateWindowExW has not returned yet when WM_CREATE arrives, and
        // CreateControls already needs the handle as the parent of the controls.
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // The user data is null before WM_NCCREATE, which is not the first message of such a window,
    // and again after WM_NCDESTROY has cleared it.
    if (self == nullptr) return DefWindowProcW(window, message, w, l);
    // Exceptions must not cross the system's frames: a failure of a handler ends here, in
    // the error box, and the window goes on.
    try {
        // WM_NCCREATE passes through here too and reaches DefWindowProcW in the default case; its
        // nonzero answer is what lets the creation go on.
        return self->Handle(message, w, l);
    } catch (...) {
        ShowFailure(window, std::current_exception());
        return 0;
    }
}

LRESULT MainWindow::Handle(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_CREATE:
            CreateControls();
            return 0;
        case WM_COMMAND:
            OnCommand(LOWORD(w));
            return 0;
        case WM_DROPFILES:
            OnDropFiles(reinterpret_cast<HDROP>(w));
            return 0;
        case WM_KEYDOWN:
            if (w == VK_ESCAPE && job_) job_->RequestStop();
            return 0;
        case WM_TIMER:
            if (w == kRefreshTimer) OnTimer();
            return 0;
        case WM_CLOSE:
            // With a job running the window stays and keeps answering messages. OnTimer destroys
            // it at the tick that finds the job finished and closeWhenStopped_ set.
            if (job_) {
                job_->RequestStop();
                closeWhenStopped_ = true;
            } else {
                DestroyWindow(window_);
            }
            return 0;
        case WM_DESTROY:
            KillTimer(window_, kRefreshTimer);
            job_.reset();
            if (accelerators_) DestroyAcceleratorTable(accelerators_);
            if (font_) DeleteObject(font_);
            if (checkBoxFont_) DeleteObject(checkBoxFont_);
            // Makes GetMessageW return 0, which ends the message loop of the thread.
            PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY:
            // Cleared before the delete, so that a later message cannot reach a dead object
            // through Procedure. After the delete no member may be touched, which is why the case
            // returns a constant at once.
            SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
            delete this;
            return 0;
        default:
            return DefWindowProcW(window_, message, w, l);
    }
}

void MainWindow::CreateControls() {
    // The layout was made for an 8-point MS Sans Serif at 96 pixels per inch.
    font_ = FontOfPixels(11);
    const auto control = [&](const wchar_t* className, std::string_view text, DWORD style, int id,
                             const shell::ControlPlace& at) {
        // For a child window the menu argument carries the control's id, which comes back in the
        // low word of WM_COMMAND and selects the case in OnCommand.
        HWND child =
            CreateWindowExW(0, className, Wide(text).c_str(), WS_CHILD | WS_VISIBLE | style,
                            at.left, at.top, at.width, at.height, window_,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        return child;
    };
    // Created in tab order.
    Button1 = control(L"BUTTON", shell::kStartCaption.In(language_), WS_TABSTOP | BS_PUSHBUTTON,
                      kButton1, shell::kButtonPlace);
    ProgressBar1 = control(PROGRESS_CLASSW, "", 0, kProgressBar1, shell::kProgressBarPlace);
    SendMessageW(ProgressBar1, PBM_SETRANGE32, 0, 100);
    SendMessageW(ProgressBar1, PBM_SETPOS, 0, 0);
    CheckBox1 = control(L"BUTTON", shell::kCheckBoxCaption.In(language_),
                        WS_TABSTOP | BS_AUTOCHECKBOX, kCheckBox1, shell::kCheckBoxPlace);
    FitCheckBoxCaption();
    // Cut off with an ellipsis where it is too long: the output's name comes first.
    ResultLine1 =
        control(L"STATIC", "",
                SS_LEFTNOWORDWRAP | SS_ENDELLIPSIS | SS_NOPREFIX | SS_CENTERIMAGE | SS_NOTIFY,
                kResultLine1, shell::kProgressBarPlace);
    // The line lies exactly over the progress bar, so one of the two is kept hidden: RunFiles
    // brings the bar forward, ShowResult the line. Its SS_NOTIFY style matters for the tool tip,
    // since a static control without it lets the mouse through to its parent.
    ShowWindow(ResultLine1, SW_HIDE);
    toolTips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_,
                                nullptr, instance_, nullptr);
    // Several lines: the result's details, then the rules.
    SendMessageW(toolTips_, TTM_SETMAXTIPWIDTH, 0, 600);
    SendMessageW(toolTips_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    // Has to come after the bar, the result line and toolTips_ exist, as it registers a tip for
    // both controls.
    ShowRules();
    SetFocus(Button1);
    DragAcceptFiles(window_, TRUE);
}

namespace {

// The width a check box leaves its caption: its own less the box and the gap after it.
int CheckBoxCaptionRoom(HWND checkBox) {
    RECT place{};
    GetClientRect(checkBox, &place);
    // For a control 177 pixels wide and a check mark of 15 pixels this leaves 177 - 15 - 6 = 156.
    return place.right - GetSystemMetrics(SM_CXMENUCHECK) - 6;
}

// Measures the caption as it would look in font, which need not be the font the control has now,
// so sizes can be tried without a repaint.
int CaptionWidth(HWND control, HFONT font) {
    // The extra character is for the terminating null; the resize below then cuts the string to
    // the characters really copied.
    std::wstring text(GetWindowTextLengthW(control) + 1, L'\0');
    text.resize(GetWindowTextW(control, text.data(), static_cast<int>(text.size())));
    HDC dc = GetDC(control);
    const HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    // A font must not be deleted while it is selected into a device context, and
    // FitCheckBoxCaption deletes a size that did not fit right after measuring it.
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return size.cx;
}

}  // namespace

// Leaves the common font in place when the caption fits. Otherwise it tries 10 pixels down to 6
// and keeps the first size that fits: with room for 156 and widths of 158 at 10 and 149 at 9, it
// stops at 9. If even 6 is too wide, 6 is used.
void MainWindow::FitCheckBoxCaption() {
    constexpr int kSmallestPixelSize = 6;
    const int room = CheckBoxCaptionRoom(CheckBox1);
    if (CaptionWidth(CheckBox1, font_) <= room) return;
    for (int size = 10; size >= kSmallestPixelSize; --size) {
        // The size tried before was only measured with and never given to the control, so it can
        // go. The one that remains lives until WM_DESTROY.
        if (checkBoxFont_) DeleteObject(checkBoxFont_);
        checkBoxFont_ = FontOfPixels(size);
        if (CaptionWidth(CheckBox1, checkBoxFont_) <= room) break;
    }
    SendMessageW(CheckBox1, WM_SETFONT, reinterpret_cast<WPARAM>(checkBoxFont_), FALSE);
}

void MainWindow::OnCommand(int id) {
    switch (id) {
        case kButton1:
            Button1Click();
            break;
        case kN2:
            // Open does exactly what Start does, through the button's own click.
            if (IsWindowEnabled(Button1)) SendMessageW(Button1, BM_CLICK, 0, 0);
            break;
        case kN4:
            // Goes through WM_CLOSE like the caption's close button, so that a running job is
            // stopped first.
            PostMessageW(window_, WM_CLOSE, 0, 0);
            break;
        case kN6:
            MessageBoxW(window_, Wide(shell::kAboutText.In(language_)).c_str(),
                        Wide(shell::kAboutItemCaption.In(language_)).c_str(),
                        MB_OK | MB_ICONINFORMATION);
            break;
        case kN12:
            if (!job_ && !lastOutput_.empty()) showFile_(lastOutput_);
            break;
        case kN13:
            ToggleExceptList();
            break;
        case IDCANCEL:  // Escape
            if (job_) job_->RequestStop();
            break;
        default:
            if (id >= kFirstRuleItem &&
                id < kFirstRuleItem + static_cast<int>(shell::kRuleItems.size())) {
                // The id gives the place in the table: 210 is entry 0, 211 entry 1. The range
                // check above keeps the index inside the table.
                ToggleRule(shell::kRuleItems[id - kFirstRuleItem], id);
            }
            break;
    }
}

void MainWindow::ToggleRule(const shell::RuleItem& item, int id) {
    if (job_) return;  // the running pass keeps the rules it started with
    // item.rule points to a member, so on refers to the flag inside rules_ and flipping it changes
    // the setting itself.
    bool& on = rules_.*item.rule;
    on = !on;
    CheckMenuItem(MainMenu1, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
    ShowRules();
    // A setting the system refuses to keep still holds until the window closes.
    WriteRuleSetting(settingsKey_, item, on);
}

// One item both sets and clears the list. With none set it asks for a file, and a cancelled dialog
// gives an empty string, which leaves it unset. With one set it clears it, but keeps the path in
// lastExceptList_ for the next dialog to offer.
void MainWindow::ToggleExceptList() {
    if (job_) return;  // the running pass keeps the list it started with
    std::string list;
    if (exceptList_.empty()) {
        list = askForList_().value_or(std::string());
    } else {
        lastExceptList_ = exceptList_;
    }
    SetExceptList(list);
    WriteExceptListSetting(settingsKey_, list);
}

std::optional<std::string> MainWindow::AskForListInDialog() {
    std::vector<wchar_t> fileName(32768, L'\0');
    const std::wstring offered = Wide(lastExceptList_);
    // The buffer is all zeros and the copy stops one character short of its end, so even an
    // overlong path stays terminated.
    offered.copy(fileName.data(), fileName.size() - 1);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = window_;
    dialog.lpstrFile = fileName.data();
    dialog.nMaxFile = static_cast<DWORD>(fileName.size());
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR |
                   OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    const std::wstring title = Wide(shell::kExceptDialogTitle.In(language_));
    dialog.lpstrTitle = title.c_str();
    if (!GetOpenFileNameW(&dialog)) return std::nullopt;  // cancelled
    return dedup::windows::Narrow(fileName.data());
}

void MainWindow::SetExceptList(const std::string& path) {
    exceptList_ = path;
    CheckMenuItem(MainMenu1, kN13, MF_BYCOMMAND | (path.empty() ? MF_UNCHECKED : MF_CHECKED));
    const std::wstring caption = Wide(shell::ExceptItemCaption(path, language_));
    MENUITEMINFOW item{};
    item.cbSize = sizeof item;
    // Only the text is replaced; the check mark set above and the item's id stay as they are. The
    // caption has to outlive the call below, which reads it through this pointer.
    item.fMask = MIIM_STRING;
    item.dwTypeData = const_cast<wchar_t*>(caption.c_str());
    SetMenuItemInfoW(MainMenu1, kN13, FALSE, &item);
    ShowRules();
}

void MainWindow::Button1Click() {
    if (job_) return;
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = window_;
    // The member buffer keeps the chosen path between calls, so the next dialog starts from the
    // last file.
    dialog.lpstrFile = fileName_.data();
    dialog.nMaxFile = static_cast<DWORD>(fileName_.size());
    // The stop-list dialog demands an existing file, this one does not: a typed name that does not
    // exist goes on to the pass. OFN_NOCHANGEDIR keeps browsing from moving the process's current
    // folder.
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
    const std::wstring title = Wide(shell::kOpenDialogTitle.In(language_));
    dialog.lpstrTitle = title.c_str();
    if (!GetOpenFileNameW(&dialog)) return;  // cancelled
    RunFiles({dedup::windows::Narrow(fileName_.data())});
}

void MainWindow::OnDropFiles(HDROP drop) {
    std::vector<std::string> paths;
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // The length comes without the terminating null: a name of 10 characters needs a buffer of
        // 11, and the resize brings the string back to 10.
        std::wstring name(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        name.resize(DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size())));
        paths.push_back(dedup::windows::Narrow(name));
    }
    DragFinish(drop);
    RunFiles(std::move(paths));  // refused while a pass runs (the window takes no drop then)
}

// Returns false and changes nothing while a job runs or when no file is given, as at a start
// without files on the command line.
bool MainWindow::RunFiles(std::vector<std::string> inputPaths) {
    if (job_ || inputPaths.empty()) return false;
    PBRANGE range{};
    SendMessageW(ProgressBar1, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    // The range and position are kept so that OnTimer can put the bar back after a stop or a
    // failure.
    oldMin_ = range.iLow;
    oldMax_ = range.iHigh;
    oldPosition_ = static_cast<int>(SendMessageW(ProgressBar1, PBM_GETPOS, 0, 0));
    shownPosition_ = -1;
    SetPassControlsEnabled(false);
    EnableMenuItem(MainMenu1, kN12, MF_BYCOMMAND | MF_GRAYED);
    ShowWindow(ResultLine1, SW_HIDE);
    ShowWindow(ProgressBar1, SW_SHOW);
    SetFocus(window_);  // keys (Escape) come to the window while its controls are disabled
    SetBusy(true);
    DragAcceptFiles(window_, FALSE);  // the cursor shows that a drop is not taken now
    const bool ticked = SendMessageW(CheckBox1, BM_GETCHECK, 0, 0) == BST_CHECKED;
    passOptions_ = shell::PassOptionsFor(rules_, exceptList_);
    job_ = std::make_unique<shell::BatchJob>(std::move(inputPaths), shell::ModeForCheckBox(ticked),
                                             passFor_(passOptions_));
    // Needs job_ to be set already: only then does the tip describe passOptions_, the options this
    // job was given.
    ShowRules();
    SetTimer(window_, kRefreshTimer, kRefreshMilliseconds, nullptr);
    return true;
}

void MainWindow::OnTimer() {
    // KillTimer does not take back a tick that is already queued, so one can arrive when the job
    // is gone.
    if (!job_) return;
    if (!job_->Finished()) {
        ShowFigures(job_->Figures());
        return;
    }
    KillTimer(window_, kRefreshTimer);
    const shell::ProgressFigures figures = job_->Figures();
    const shell::BatchOutcome outcome = job_->Outcome();
    // The figures and the outcome are held in locals by now. Freeing the job this early makes
    // ShowResult describe the current settings again, and lets the window accept new work while a
    // failure box runs its own message loop.
    job_.reset();
    SetPassControlsEnabled(true);
    SetFocus(Button1);
    DragAcceptFiles(window_, TRUE);
    if (outcome.stopped) {  // the bar empty: nothing of the file being written was kept
        SetBusy(false);
        // A saved range without length is widened so that there is a bar to show empty: 0 to 0
        // becomes 0 to 100.
        if (oldMax_ <= oldMin_) oldMax_ = oldMin_ + 100;
        SendMessageW(ProgressBar1, PBM_SETRANGE32, oldMin_, oldMax_);
        SendMessageW(ProgressBar1, PBM_SETPOS, oldMin_, 0);
    } else if (outcome.written.empty()) {  // a single file failed: the bar as it was before
        SetBusy(false);
        SendMessageW(ProgressBar1, PBM_SETRANGE32, oldMin_, oldMax_);
        SendMessageW(ProgressBar1, PBM_SETPOS, oldPosition_, 0);
    } else {
        ShowFigures(figures);
    }
    // Comes before the result and the failure box, so neither appears when the user has asked to
    // close. DestroyWindow runs WM_NCDESTROY before it returns, and that deletes this object: the
    // return must follow at once, with no member touched.
    if (closeWhenStopped_) {
        DestroyWindow(window_);
        return;
    }
    // The result is put in place first, as the failure box holds up this function until it is
    // closed.
    ShowResult(outcome);
    ShowBatchFailures(window_, outcome, language_);
}

void MainWindow::ShowResult(const shell::BatchOutcome& outcome) {
    const shell::ResultText result = shell::DescribeOutcome(outcome, language_);
    SetWindowTextW(ResultLine1, Wide(result.line).c_str());
    resultDetails_ = Wide(result.details);
    // Empty when no output was written, which greys the folder item below and makes its case in
    // OnCommand do nothing.
    lastOutput_ = shell::LastOutputWritten(outcome).value_or(std::string());
    EnableMenuItem(MainMenu1, kN12, MF_BYCOMMAND | (lastOutput_.empty() ? MF_GRAYED : MF_ENABLED));
    ShowWindow(ProgressBar1, SW_HIDE);
    ShowWindow(ResultLine1, SW_SHOW);
    ShowRules();
}

void MainWindow::ShowRules() {
    // During a job these are the options it started with, otherwise the ones the next job would
    // take.
    const std::wstring rules = Wide(shell::DescribeRules(
        job_ ? passOptions_ : shell::PassOptionsFor(rules_, exceptList_), language_));
    SetToolTip(ProgressBar1, rules);
    SetToolTip(ResultLine1, resultDetails_.empty() ? rules : resultDetails_ + L"\n" + rules);
}

void MainWindow::SetToolTip(HWND control, const std::wstring& text) {
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // TTF_IDISHWND says that uId is a control's handle, and TTF_SUBCLASS lets the tip watch that
    // control's mouse messages itself. The tool is known by hwnd and uId together, so the delete
    // below finds the former entry; the first time there is none and it has no effect.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = const_cast<wchar_t*>(text.c_str());
    // Put anew each time, so that the text is the tool's own copy.
    SendMessageW(toolTips_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(toolTips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

// Sends the bar only what differs from the last figures sent, since it is called at each tick: the
// same range and position twice in a row cause no second message.
void MainWindow::ShowFigures(const shell::ProgressFigures& figures) {
    const shell::BarView view = shell::ViewOf(figures);
    SetBusy(view.busy);
    if (view.busy) return;
    if (view.min != shownMin_ || view.max != shownMax_) {
        SendMessageW(ProgressBar1, PBM_SETRANGE32, view.min, view.max);
        shownMin_ = view.min;
        shownMax_ = view.max;
        // No real position is expected to be -1, so after a change of range the position is sent
        // again even if its number is the same.
        shownPosition_ = -1;
    }
    if (view.position != shownPosition_) {
        SendMessageW(ProgressBar1, PBM_SETPOS, view.position, 0);
        shownPosition_ = view.position;
    }
}

void MainWindow::SetBusy(bool busy) {
    if (busy == busy_) return;
    busy_ = busy;
    const LONG_PTR style = GetWindowLongPtrW(ProgressBar1, GWL_STYLE);
    // The style has to be on before the animation starts, and on the way back the animation stops
    // before the style goes. The 30 is the time in milliseconds between two steps of the
    // animation.
    if (busy) {
        SetWindowLongPtrW(ProgressBar1, GWL_STYLE, style | PBS_MARQUEE);
        SendMessageW(ProgressBar1, PBM_SETMARQUEE, TRUE, 30);
    } else {
        SendMessageW(ProgressBar1, PBM_SETMARQUEE, FALSE, 0);
        SetWindowLongPtrW(ProgressBar1, GWL_STYLE, style & ~static_cast<LONG_PTR>(PBS_MARQUEE));
        // Forgets the figures sent earlier, because OnTimer also sets the bar directly. The next
        // ShowFigures then sends the position again, and the range too unless it is 0 to 0.
        shownMin_ = shownMax_ = 0;
        shownPosition_ = -1;
    }
}

// Covers what would start a job or change its options; Exit and About stay usable during a pass.
// The folder item is left out because its state also depends on lastOutput_: RunFiles greys it and
// ShowResult decides whether it comes back.
void MainWindow::SetPassControlsEnabled(bool enabled) {
    EnableWindow(Button1, enabled);
    EnableWindow(CheckBox1, enabled);
    EnableMenuItem(MainMenu1, kN2, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
    for (size_t i = 0; i < shell::kRuleItems.size(); ++i) {
        EnableMenuItem(MainMenu1, kFirstRuleItem + i,
                       MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
    }
    EnableMenuItem(MainMenu1, kN13, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}
