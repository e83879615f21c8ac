#pragma once
// Qt's own texts in the user's language: the edit fields' context menus
// ("Vložit", "Vybrat vše"), the key names in them and the standard buttons,
// from Qt's translations (Debian's qt6-translations-l10n). The program's own
// texts are Czech whatever the language.

#include <QLocale>

class QGuiApplication;

// Installs Qt's translation of its own texts for the first of locale's
// user-interface languages that Qt has one for, replacing the one an earlier
// call installed; true when one was found. With none (the "C" locale, a
// language Qt has not translated) Qt's texts stay English. The layout stays
// left to right under a right-to-left language too: the windows' texts are
// Czech and their controls stand in fixed places.
//   InstallQtTranslations(app, QLocale("cs_CZ"))  // "&Paste" reads "&Vložit"
bool InstallQtTranslations(QGuiApplication& app, const QLocale& locale = QLocale());
