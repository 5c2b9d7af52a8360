#pragma once
// The application object. It is the one place where failures of event handlers end:
// an exception that leaves a handler is shown in the error box, and the program goes
// on. A silent abort is dropped without a box.

#include <QApplication>
#include <exception>

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows the failure in the error box; exceptions not of the core's own family are
    // shown with an empty message.
    void ShowException(const std::exception_ptr& failure);
};
