#pragma once
// The main window: the Start button, the mode check box, the progress bar and the menu.
// Start (also the menu's Open item and Ctrl+O) asks for a file and runs the pass on it.

#include <QMainWindow>
#include <QString>

class QAction;
class QCheckBox;
class QFileDialog;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;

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
    QProgressBar* ProgressBar1;
    QCheckBox* CheckBox1;

    // Start: asks for a file and, unless cancelled, runs the pass on it with the mode of
    // the check box. Failures leave as exceptions for the error box.
    void Button1Click();
    // Open: does what Start does.
    void N2Click();
    // Exit: closes the window.
    void N4Click();
    // About: shows the name, version and credit.
    void N6Click();

private:
    QString lastFileName_;
};

extern TForm1* Form1;

// The window's caption: the program's name and version, then the credit.
extern const char* const kFormCaption;
