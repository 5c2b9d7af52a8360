/*
 * Shows a message or a caught exception in a modal critical box titled with the application's
 * name; ShowFailure reads the exception and ends in ShowErrorBox, which words its text through
 * ErrorBoxText.
 */
#include "error_box.h"

#include <QCoreApplication>
#include <QMessageBox>

#include "dedup/exceptions.h"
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
    // Stays empty for an exception type not named below; the box still opens then.
    QString message;
    try {
        std::rethrow_exception(failure);
    } catch (const dedup::EAbort&) {
        return;
    } catch (const dedup::Exception& e) {
        message = QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    ShowErrorBox(parent, message);
}
