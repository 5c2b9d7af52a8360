#include "error_box.h"

#include <QCoreApplication>
#include <QMessageBox>

#include "shell/error_text.h"

QString ErrorBoxText(const QString& message) {
    return QString::fromStdString(shell::ErrorBoxText(message.toStdString()));
}

void ShowErrorBox(QWidget* parent, const QString& message) {
    ShowErrorText(parent, ErrorBoxText(message));
}

void ShowErrorText(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), text,
                    QMessageBox::Ok, parent);
    box.exec();
}

void ShowFailure(QWidget* parent, const std::exception_ptr& failure) {
    if (const auto message = shell::FailureMessage(failure))
        ShowErrorBox(parent, QString::fromLocal8Bit(*message));
}

void ShowBatchFailures(QWidget* parent, const shell::BatchOutcome& outcome,
                       shell::Language language) {
    // Paths and messages are in the system's 8-bit encoding, as a single failure's are.
    if (const auto text = shell::BatchFailureText(outcome, language))
        ShowErrorText(parent, QString::fromLocal8Bit(*text));
}
