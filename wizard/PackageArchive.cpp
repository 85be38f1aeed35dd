#include "wizard/mdlDatabase.h"

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "platform/ProcessEnd.h"
#include "platform/SettingNames.h"
#include "platform/SettingsStore.h"
#include "wizard/ReportError.h"
#include "wizard/mdlGlobal.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>

namespace mdlDatabase {

QString PackageFileName(const QDate& date, QChar letter)
{
    // "mmmmddyyyy": the month's full name in the system's language, then the
    // day and the year in digits. The name is the month's own (nominative)
    // name, not the form some languages use inside a date: Polish "grudzień",
    // not "grudnia".
    const QString month = QLocale::system().standaloneMonthName(date.month(), QLocale::LongFormat);
    return month +
           QStringLiteral("%1%2")
               .arg(date.day(), 2, 10, QLatin1Char('0'))
               .arg(date.year(), 4, 10, QLatin1Char('0')) +
           letter + QStringLiteral(".mdb");
}

namespace {

// The day's next free package name in the archive, passing over the letters
// of taken; the daily limit's message and the end of the program when there
// is none.
QString NextPackagePath(const QString& archive, const QSet<QChar>& taken, QChar& letter)
{
    const auto isTaken = [&](QChar l, const QString& candidate) {
        return taken.contains(l) || !FileSystem::Dir(candidate).isEmpty();
    };
    letter = QLatin1Char('a');
    QString candidate = archive + PackageFileName(Clock::Now().date(), letter);
    while (isTaken(letter, candidate) && letter < QLatin1Char('z')) {
        letter = QChar(letter.unicode() + 1);
        candidate = archive + PackageFileName(Clock::Now().date(), letter);
    }
    if (letter == QLatin1Char('z') && isTaken(letter, candidate)) {
        MessageBox::MsgBox(QCoreApplication::translate("mdlDatabase",
                                                       "You have reached the maximum allowable\r"
                                                       "packages that can be created in "
                                                       "one day.\r\r"
                                                       "Click 'OK' to exit program."),
                           MessageBox::vbExclamation, MessageBox::AppTitle);
        ProcessEnd::EndNow(1);
    }
    return candidate;
}

QString ArchiveDirectory(const mdlGlobal& state)
{
    QString directory =
        SettingsStore::GetSetting(SettingNames::DatabaseSystem, SettingNames::DatabaseSection,
                                  SettingNames::LocalDbPath, SettingNames::NotThere);
    if (directory == SettingNames::NotThere) {
        // Without the setting, start-up found the data directory through
        // the installation: the archive is there, not in a "c:" directory
        // relative to wherever the program was started.
        const QString local = state.strLocalPath;
        const QString file = QStringLiteral("dbLocal.mdb");
        directory =
            local.endsWith(file) ? local.left(local.size() - file.size()) : QStringLiteral("c:");
    }
    return NormaliseDirectory(directory) + QStringLiteral("Repository/");
}

} // namespace

QString ArchiveWithRoomToday(const mdlGlobal& state)
{
    const QString archive = ArchiveDirectory(state);
    QChar letter;
    NextPackagePath(archive, {}, letter);
    return archive;
}

bool ArchivePackage(mdlGlobal& state, QString& path)
{
    try {
        const QString source = path;
        const QString archive = ArchiveDirectory(state);
        const bool workFile =
            FileSystem::IsWorkFileName(QFile::encodeName(QFileInfo(source).fileName()).constData());

        // Letters whose name another program took while this one looked.
        QSet<QChar> taken;
        for (;;) {
            QChar letter;
            const QString candidate = NextPackagePath(archive, taken, letter);
            // The package appears under its name complete, and a name that
            // another wizard took a moment ago is never overwritten: the
            // search goes on.
            try {
                if (workFile)
                    FileSystem::PublishWorkFile(source, candidate);
                else
                    FileSystem::FileCopyNew(source, candidate);
            } catch (const AppError& error) {
                if (error.Number() != ErrNo::FileAlreadyExists)
                    throw;
                taken.insert(letter);
                continue;
            }
            path = candidate;
            state.strPackageName = QFileInfo(candidate).fileName();
            return true;
        }
    } catch (const AppError& error) {
        ReportError(error);
    }
}

} // namespace mdlDatabase
