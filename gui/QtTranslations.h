#pragma once

#include <QLocale>

// Loads Qt's own texts in the program's language (Swedish), so that standard
// dialogs and buttons read "Öppna" and "Avbryt" like the rest of the program.
// Needs an application object; false when Qt's translations are not installed
// (Debian's qt6-translations-l10n), and then Qt's texts stay English. The
// few texts of the file dialog and of saving that the catalogue lacks are
// the program's own, installed either way.
bool InstallQtTranslations(const QLocale &language = QLocale(QLocale::Swedish, QLocale::Sweden));
