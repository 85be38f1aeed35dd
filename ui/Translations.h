#pragma once

// The operator's language: the program's own catalogue
// (qtm-assistant_<language>.qm) and Qt's (qtbase_<language>.qm, for the
// standard buttons and dialogs).

#include <QStringList>

namespace Translations {

// The folders searched for the program's catalogue, in order: translations/
// beside the program (the build tree), then each of installedDirs, relative
// ones taken from the program's folder.
QStringList CatalogueDirs(const QStringList& installedDirs);

// Takes the first of the operator's languages (most preferred first, as
// QLocale::uiLanguages() gives them) that is English, the program's own
// language, or has a catalogue in one of dirs, and installs that catalogue
// and Qt's own for the same language on the application. Returns the files
// loaded: none when the program stays English.
QStringList Install(const QStringList& uiLanguages, const QStringList& dirs);

// Takes the catalogues Install installed away again: English once more.
void Uninstall();

// The language Install settled on ("de-DE"), empty while the program speaks
// English.
QString Language();

// The names a language goes by in file names, most specific first:
// "de-DE" gives "de_DE" and "de".
QStringList NameVariants(const QString& language);

} // namespace Translations
