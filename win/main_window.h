#pragma once
// The main window on Windows, native Win32: the Start button, the mode check box, the
// progress bar and the menu, laid out as the Qt window is. Start (also "&Открыть" and
// Ctrl+O) asks for a file in the system's open dialog and starts the pass on a worker
// (shell::BatchJob), in the check box's mode and with the rules the menu's check items
// show (shell::kRuleItems, below a separator at the end of "Файл"). The items start as
// kept under the window's settings key (rule_settings.h); each toggle is kept there.
// Files dropped on the window (WM_DROPFILES) and files named on the command line run the
// pass on each in turn, as a chosen file does, the bar over them all. While a pass runs,
// Start, the check box, Open and the rule items are disabled, the window takes no drop
// (the cursor shows it), the bar follows the whole batch, and Escape stops it; closing the
// window stops the pass and closes once it has ended. The files that failed show in one
// error box; the window then goes on.
// Once a pass has ended, a result line (shell::DescribeOutcome) takes the bar's place until
// the next pass, its tooltip holding the whole of it; after a stop the bar under it is empty.
// The bar's tooltip, and the result's last line, name the rules in force. "Open the output's
// folder" (Ctrl+Shift+O) shows the last output written in Explorer; it is enabled once a pass
// has written a file, and not while one runs. Every text is in the window's language.
// The stop-list item stands last in "Файл" (shell/except_list.h): chosen while clear it asks
// for a list in the system's open dialog, chosen while ticked it forgets the list; while a
// list is chosen the item is ticked and names it, and every pass leaves out the lines it
// holds. The list is kept beside the rules; the item is disabled while a pass runs, as they
// are.

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dedup/dedup_pass.h"
#include "rule_settings.h"
#include "shell/batch_job.h"
#include "shell/pass_job.h"
#include "shell/window_texts.h"
#include "user_language.h"

class MainWindow {
public:
    // The pass a batch runs, given the options the menu sets when the batch starts (its rules
    // and stop-list).
    using PassFor = std::function<shell::PassJob::Pass(const dedup::PassOptions& options)>;

    // The core's pass with those options: what the program runs.
    static shell::PassJob::Pass CorePassFor(const dedup::PassOptions& options);

    // What the stop-list item asks for a list with: the chosen file's path (UTF-8), or nothing
    // when the user cancels.
    using AskForList = std::function<std::optional<std::string>()>;

    // What "Open the output's folder" does with the output's path (UTF-8).
    using ShowFile = std::function<void(const std::string& path)>;

    // Creates the window at its place, not yet shown, its rule items as kept under
    // settingsKey (HKEY_CURRENT_USER), its texts in language. Returns null when the system
    // refuses to create it.
    static MainWindow* Create(HINSTANCE instance, PassFor passFor,
                              std::wstring settingsKey = kRuleSettingsKey,
                              shell::Language language = UserLanguage());

    HWND Handle() const { return window_; }
    // The window's short cuts (Ctrl+O), for the message loop.
    HACCEL Accelerators() const { return accelerators_; }

    // Runs the pass on each of inputPaths (UTF-8) in turn, with the check box's mode and the
    // menu's rules, as Start does for a chosen file; returns while it runs. Does nothing and
    // returns false while a pass runs.
    bool RunFiles(std::vector<std::string> inputPaths);
    bool IsRunning() const { return job_ != nullptr; }
    // Replaces what "Open the output's folder" does (ShowInExplorer).
    void SetShowFile(ShowFile showFile) { showFile_ = std::move(showFile); }
    // Replaces the open dialog the stop-list item asks for a list in.
    void SetAskForList(AskForList askForList) { askForList_ = std::move(askForList); }

private:
    MainWindow(HINSTANCE instance, PassFor passFor, std::wstring settingsKey,
               shell::Language language);
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT Handle(UINT message, WPARAM w, LPARAM l);
    void CreateControls();
    void OnCommand(int id);
    void ToggleRule(const shell::RuleItem& item, int id);
    // The stop-list item chosen: asks for a list while none is chosen, else forgets it.
    void ToggleExceptList();
    // The system's open dialog for a stop-list.
    std::optional<std::string> AskForListInDialog();
    // Makes path the stop-list ("" for none): the item's tick and caption and the rules in
    // force follow.
    void SetExceptList(const std::string& path);

    // Start: asks for a file and, unless cancelled, starts the pass on it.
    void Button1Click();
    void OnDropFiles(HDROP drop);
    void OnTimer();
    void ShowFigures(const shell::ProgressFigures& figures);
    void SetBusy(bool busy);
    void SetPassControlsEnabled(bool enabled);
    // Gives the check box the largest pixel size, up to the window's, at which its caption
    // fits beside the box; stops at a few pixels.
    void FitCheckBoxCaption();
    void ShowResult(const shell::BatchOutcome& outcome);
    // Puts the rules in force on the bar's tooltip and the result's last line.
    void ShowRules();
    void SetToolTip(HWND control, const std::wstring& text);

    HINSTANCE instance_;
    PassFor passFor_;
    std::wstring settingsKey_;
    shell::Language language_;
    dedup::LineRules rules_;      // what the rule items show
    std::string exceptList_;      // the stop-list chosen (UTF-8); empty when none is
    std::string lastExceptList_;  // the last one forgotten, which the dialog offers
    ShowFile showFile_;
    AskForList askForList_;
    HWND window_ = nullptr;
    HWND Button1 = nullptr;
    HWND CheckBox1 = nullptr;
    HWND ProgressBar1 = nullptr;
    HWND ResultLine1 = nullptr;  // in the bar's place while idle, once a pass has ended
    HWND toolTips_ = nullptr;
    HMENU MainMenu1 = nullptr;
    HACCEL accelerators_ = nullptr;
    HFONT font_ = nullptr;
    HFONT checkBoxFont_ = nullptr;   // when the caption needs a smaller one
    std::vector<wchar_t> fileName_;  // the dialog offers the last file chosen
    std::unique_ptr<shell::BatchJob> job_;
    dedup::PassOptions passOptions_;  // the options of the pass that runs
    std::wstring resultDetails_;      // the result's tooltip but for the rules
    std::string lastOutput_;          // the output the last pass wrote; empty when none
    bool busy_ = false;
    bool closeWhenStopped_ = false;
    int oldMin_ = 0, oldMax_ = 100, oldPosition_ = 0;
    int shownMin_ = 0, shownMax_ = 0, shownPosition_ = -1;
};
