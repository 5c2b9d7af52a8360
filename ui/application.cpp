#include "application.h"

#include <QFont>

#include "dedup/exceptions.h"
#include "error_box.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName("Nembrel");
    setApplicationVersion("1.0");
    // The window was laid out for an 8-point sans serif at 96 dpi; where that font is
    // missing, metric-compatible ones take its place so that no caption is clipped.
    QFont::insertSubstitutions("MS Sans Serif", {"Liberation Sans", "Arimo", "DejaVu Sans"});
    QFont font("MS Sans Serif");
    font.setPixelSize(11);
    setFont(font);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowException(std::current_exception());
        return true;
    }
}

void TApplication::ShowException(const std::exception_ptr& failure) {
    QString message;
    try {
        std::rethrow_exception(failure);
    } catch (const dedup::EAbort&) {
        return;
    } catch (const dedup::Exception& e) {
        message = QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    ShowErrorBox(activeWindow(), message);
}
