#pragma once
// The language the window speaks: its own texts from shell's catalogue, and Qt's own (the file
// dialog, the message boxes' buttons) from Qt's translations. The application sets it once
// from the user's UI language; a window takes it when it is made.

#include <QStringList>

#include "shell/window_texts.h"

// The language for the user's UI languages, most wanted first (QLocale::uiLanguages()): the
// first one decides, Russian or else English.
shell::Language LanguageForUiLanguages(const QStringList& uiLanguages);

// The language windows made from now on speak (English until set).
shell::Language WindowLanguage();

// Makes language the windows' language and loads Qt's own translations for it (none for
// English); a translation Qt does not have leaves Qt's own texts English.
void SetWindowLanguage(shell::Language language);
