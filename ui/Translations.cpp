/*
 * Chooses the operator's language and installs matching translators on the application. Install
 * walks the preferred languages and tries the program's catalogue under each name variant in every
 * folder. On success it adds Qt's catalogue from Qt's own translations path. The installed
 * translators and the chosen language are shared state: Uninstall removes and deletes every
 * translator added and clears the language that Language() reports.
 */
#include "ui/Translations.h"

#include "ui/UiLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>
#include <utility>

namespace Translations {

namespace {

const QString CatalogueName = QStringLiteral("qtm-assistant_");
const QString QtCatalogueName = QStringLiteral("qtbase_");
QString chosenLanguage;
QList<QTranslator*> installed;

// Loads the first catalogue prefix + variant found in one of dirs and
// installs it; returns its file, or nothing.
QString LoadFirst(const QString& prefix, const QStringList& variants, const QStringList& dirs)
{
    // Variants form the outer loop, so a specific name such as de_DE in a later folder wins over
    // de in the first folder.
    for (const QString& variant : variants) {
        for (const QString& dir : dirs) {
            // Parented to the application. If loading fails, the unique_ptr deletes it; release()
            // hands it to the installed list only after it is installed.
            auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
            if (translator->load(prefix + variant, dir)) {
                const QString file = translator->filePath();
                QCoreApplication::installTranslator(translator.get());
                installed << translator.release();
                return file;
            }
        }
    }
    return QString();
}

} // namespace

QStringList NameVariants(const QString& language)
{
    QStringList variants;
    QString name = language;
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    while (!name.isEmpty()) {
        variants << name;
        // A name without an underscore, or one starting with it, ends here; "zh-Hant-TW" gives
        // zh_Hant_TW, zh_Hant and zh.
        const qsizetype cut = name.lastIndexOf(QLatin1Char('_'));
        if (cut <= 0)
            break;
        name.truncate(cut);
    }
    return variants;
}

void Uninstall()
{
    for (QTranslator* translator : std::as_const(installed)) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    installed.clear();
    chosenLanguage.clear();
}

QString Language()
{
    return chosenLanguage;
}

QStringList CatalogueDirs(const QStringList& installedDirs)
{
    const QDir programDir(QCoreApplication::applicationDirPath());
    QStringList dirs{programDir.filePath(QStringLiteral("translations"))};
    for (const QString& dir : installedDirs)
        dirs << QDir::cleanPath(programDir.filePath(dir));
    dirs.removeDuplicates();
    return dirs;
}

QStringList Install(const QStringList& uiLanguages, const QStringList& dirs)
{
    for (const QString& language : uiLanguages) {
        const QLocale locale(language);
        // English is the program's own language: nothing to load.
        if (locale.language() == QLocale::English || locale.language() == QLocale::C)
            break;
        const QStringList variants = NameVariants(language);
        const QString own = LoadFirst(CatalogueName, variants, dirs);
        if (own.isEmpty())
            continue;
        chosenLanguage = language;
        QStringList loaded{own};
        const QString qtDir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        // Qt's catalogue is looked for under the same variants but only in Qt's folder, and its
        // absence is only logged.
        const QString qt = LoadFirst(QtCatalogueName, variants, {qtDir});
        if (qt.isEmpty())
            qCInfo(lcUi, "no Qt catalogue for %s in %s", qPrintable(language), qPrintable(qtDir));
        else
            loaded << qt;
        qCDebug(lcUi, "translations: %s", qPrintable(loaded.join(QStringLiteral(", "))));
        return loaded;
    }
    return {};
}

} // namespace Translations
