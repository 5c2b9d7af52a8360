#include "error_box.h"

#include <QCoreApplication>
#include <QMessageBox>

#include "shell/error_text.h"

QString ErrorBoxText(const QString& message) {
    return QString::fromStdString(shell::ErrorBoxText(message.toStdString()));
}

void ShowErrorBox(QWidget* parent, const QString& message) {
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(),
                    ErrorBoxText(message), QMessageBox::Ok, parent);
    box.exec();
}

void ShowFailure(QWidget* parent, const std::exception_ptr& failure) {
    if (const auto message = shell::FailureMessage(failure))
        ShowErrorBox(parent, QString::fromLocal8Bit(*message));
}
