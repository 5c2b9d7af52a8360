/*
 * Holds the language that new windows read, and keeps Qt's own translator in step with it.
 */
#include "window_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {
shell::Language current = shell::Language::English;

QTranslator& QtTranslator() {
    // The application keeps just a pointer to an installed translator, so this one has to outlive
    // the call that installs it.
    static QTranslator translator;
    return translator;
}
}  // namespace

shell::Language LanguageForUiLanguages(const QStringList& uiLanguages) {
    if (uiLanguages.isEmpty()) return shell::Language::English;
    return shell::LanguageForTag(uiLanguages.first().toStdString());
}

shell::Language WindowLanguage() {
    return current;
}

void SetWindowLanguage(shell::Language language) {
    current = language;
    QTranslator& translator = QtTranslator();
    // Removed first, so that a change to English drops the Russian texts.
    QCoreApplication::removeTranslator(&translator);
    if (language != shell::Language::Russian) return;
    if (translator.load("qtbase_ru", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&translator);
}
