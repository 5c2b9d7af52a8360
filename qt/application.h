#pragma once
// The application object. It is the one place where failures of event handlers end:
// an exception that leaves a handler is shown in the error box, and the program goes
// on. A silent abort is dropped without a box. It sets the windows' language from the user's
// UI language (SetWindowLanguage).

#include <QApplication>
#include <exception>
#include <string>
#include <vector>

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows the failure in the error box; exceptions not of the core's own family are
    // shown with an empty message.
    void ShowException(const std::exception_ptr& failure);
};

// The files named on the command line (argv as the application object leaves it, its own
// options taken out), each made absolute and tidied (no "." or ".." parts), as the file
// dialog gives a chosen file. Every argument is a file name; bytes are kept as they are.
std::vector<std::string> InputFilesFromArguments(int argc, char** argv);
