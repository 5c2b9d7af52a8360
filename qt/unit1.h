#pragma once
// The main window: the Start button, the mode check box, the progress bar and the menu.
// Start (also the menu's Open item and Ctrl+O) asks for a file and starts the pass on it.
// Files dropped on the window (local files, as text/uri-list) and files named on the
// command line run the pass on each in turn, as a chosen file does, the bar over them all.
// While a pass runs the window stays alive, Start, the check box and Open are disabled, a
// drop is refused (the drag shows it cannot drop), and Escape stops the pass; closing the
// window stops it and closes once it has ended. When the pass ends the controls come back,
// the focus returns to Start, and the files that failed show in one error box.
// Once a pass has ended, a result line (shell::DescribeOutcome) takes the bar's place until
// the next pass: finished, stopped or failed, the output's name and figures, a batch's
// counts; its tooltip holds the whole of it. After a stop the bar under it is empty. The bar's
// tooltip, and the result's last line, name the rules in force (shell::DescribeRules).
// "Open the output's folder" (Ctrl+Shift+O) shows the last output written in the file
// manager; it is enabled once a pass has written a file, and not while one runs.
// Every text is in the language the window was made in (WindowLanguage()).
// The "Файл" menu ends, below a separator, with the rule items (shell::kRuleItems): check
// items kept in the user's settings store, read when the window is made and written when
// toggled. Last of all stands the stop-list item (shell/except_list.h): chosen while clear it
// asks for a list in its own file dialog, chosen while ticked it forgets the list; while a
// list is chosen the item is ticked, names it, holds its whole path as its tooltip, and every
// pass leaves out the lines it holds. The list's path is kept in the settings store too.
// A pass runs with the rules and the list they show when it starts; they stay enabled while
// it runs, and a change applies to the next pass.

#include <QMainWindow>
#include <QString>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "dedup/dedup_pass.h"
#include "shell/batch_job.h"
#include "shell/rule_items.h"
#include "shell/window_texts.h"

class QAction;
class QCheckBox;
class QCloseEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;
class QFileDialog;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class PassRunner;
class ResultLine;

class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    explicit TForm1(QWidget* owner = nullptr);

    QPushButton* Button1;
    QFileDialog* OpenDialog1;
    QMenuBar* MainMenu1;
    QMenu* N1;
    QAction* N2;
    QAction* N3;
    QAction* N4;
    QMenu* N5;
    QAction* N6;
    QAction* N7;
    // Open the output's folder.
    QAction* N12;
    // The rule items, in shell::kRuleItems' order.
    std::array<QAction*, shell::kRuleItems.size()> RuleItems;
    // The stop-list item, and the dialog it asks for a list in.
    QAction* N13;
    QFileDialog* ExceptDialog1;
    QProgressBar* ProgressBar1;
    // How the last pass ended, in the bar's place while the window is idle.
    ResultLine* ResultLine1;
    QCheckBox* CheckBox1;
    PassRunner* PassRunner1;

    // Start: asks for a file and, unless cancelled, starts the pass on it with the mode of
    // the check box and the rules of the menu; returns while the pass runs.
    void Button1Click();
    // Runs the pass on each of inputPaths in turn (paths in the system's encoding), with the
    // mode of the check box and the rules of the menu, as Start does for a chosen file; returns
    // while it runs. Does nothing and returns false while a pass runs.
    bool RunFiles(std::vector<std::string> inputPaths);
    // The rules the rule items show.
    dedup::LineRules Rules() const;
    // The stop-list chosen, as the dialog gave it; empty when none is.
    QString ExceptList() const { return exceptList_; }
    // The options a pass started now runs with: the rules and the stop-list.
    dedup::PassOptions PassOptions() const;
    // What "Open the output's folder" does with the output's path: ShowInFileManager, or a
    // stand-in.
    std::function<void(const QString& path)> ShowFile;
    // The language the window's texts are in.
    shell::Language Language() const { return language_; }

    // Open: does what Start does.
    void N2Click();
    // Exit: closes the window (stopping a pass first).
    void N4Click();
    // About: shows the name, version and credit.
    void N6Click();
    // Open the output's folder: shows the last output written.
    void N12Click();
    // The stop-list item, once Qt has toggled its tick (ticked: it was clear): asks for a
    // list, which a cancelled dialog leaves clear, or forgets the list.
    void N13Click(bool ticked);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void SetPassControlsEnabled(bool enabled);
    void OnPassFinished(const shell::BatchOutcome& outcome);
    // Puts the rules in force on the bar's tooltip and the result's last line.
    void ShowRules();
    // Makes path the stop-list ("" for none): the item's tick, caption and tooltip and the
    // rules in force follow.
    void SetExceptList(const QString& path);

    const shell::Language language_;
    QString lastFileName_;
    QString lastOutput_;              // the output the last pass wrote; empty when none
    QString resultDetails_;           // the result's tooltip but for the rules
    QString exceptList_;              // the stop-list chosen; empty when none is
    QString lastExceptList_;          // the last one forgotten, which the dialog offers
    dedup::PassOptions passOptions_;  // the options of the pass that runs
    bool closeWhenStopped_ = false;
};

extern TForm1* Form1;

// The window's caption: the program's name and version, then the credit.
extern const char* const kFormCaption;
