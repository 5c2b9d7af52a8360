#include "application.h"

#include <QFont>
#include <QLocale>
#include <filesystem>
#include <system_error>

#include "error_box.h"
#include "heap_release.h"
#include "nembrel_version.h"
#include "window_language.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName("Nembrel");
    setApplicationVersion(NEMBREL_VERSION);
    LimitHeapRetention();
    // The window was laid out for an 8-point sans serif at 96 dpi; where that font is
    // missing, metric-compatible ones take its place so that no caption is clipped.
    QFont::insertSubstitutions("MS Sans Serif", {"Liberation Sans", "Arimo", "DejaVu Sans"});
    QFont font("MS Sans Serif");
    font.setPixelSize(11);
    setFont(font);
    SetWindowLanguage(LanguageForUiLanguages(QLocale::system().uiLanguages()));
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
    ShowFailure(activeWindow(), failure);
}

std::vector<std::string> InputFilesFromArguments(int argc, char** argv) {
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::error_code error;  // no current folder: the name as given, which then fails
        const std::filesystem::path absolute = std::filesystem::absolute(argv[i], error);
        files.push_back(error ? std::string(argv[i]) : absolute.lexically_normal().string());
    }
    return files;
}
