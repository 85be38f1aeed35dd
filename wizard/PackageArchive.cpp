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

bool ArchivePackage(QString& path)
{
    try {
        const QString source = path;
        QString directory =
            SettingsStore::GetSetting(SettingNames::DatabaseSystem, SettingNames::DatabaseSection,
                                      SettingNames::LocalDbPath, SettingNames::NotThere);
        if (directory == SettingNames::NotThere) {
            // Without the setting, start-up found the data directory through
            // the installation: the archive is there, not in a "c:" directory
            // relative to wherever the program was started.
            const QString local = mdlGlobal::strLocalPath;
            const QString file = QStringLiteral("dbLocal.mdb");
            directory = local.endsWith(file) ? local.left(local.size() - file.size())
                                             : QStringLiteral("c:");
        }
        const QString archive = NormaliseDirectory(directory) + QStringLiteral("Repository/");

        // Letters whose name another program took while this one looked.
        QSet<QChar> taken;
        const auto isTaken = [&](QChar letter, const QString& candidate) {
            return taken.contains(letter) || !FileSystem::Dir(candidate).isEmpty();
        };
        for (;;) {
            QChar letter = QLatin1Char('a');
            QString candidate = archive + PackageFileName(Clock::Now().date(), letter);
            while (isTaken(letter, candidate) && letter < QLatin1Char('z')) {
                letter = QChar(letter.unicode() + 1);
                candidate = archive + PackageFileName(Clock::Now().date(), letter);
            }
            if (letter == QLatin1Char('z') && isTaken(letter, candidate)) {
                MessageBox::MsgBox(QCoreApplication::translate(
                                       "mdlDatabase", "You have reached the maximum allowable\r"
                                                      "packages that can be created in "
                                                      "one day.\r\r"
                                                      "Click 'OK' to exit program."),
                                   MessageBox::vbExclamation, MessageBox::AppTitle);
                ProcessEnd::EndNow(1);
            }

            // The package is made as a new file: a name that another wizard
            // took a moment ago is never overwritten; the search goes on.
            try {
                FileSystem::FileCopyNew(source, candidate);
            } catch (const AppError& error) {
                if (error.Number() != ErrNo::FileAlreadyExists)
                    throw;
                taken.insert(letter);
                continue;
            }
            path = candidate;
            mdlGlobal::strPackageName = QFileInfo(candidate).fileName();
            return true;
        }
    } catch (const AppError& error) {
        ReportError(error);
    }
}

} // namespace mdlDatabase
