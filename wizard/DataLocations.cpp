/*
 * Finds where the site's databases live and fills the run's paths from that folder.
 * LocateDataFiles reads the local database folder from the settings store and turns to the
 * installation check only when no setting exists. It then derives the package, temp and repository
 * paths, creates a missing temp or Repository folder, and checks for the two database files in
 * order. Only the first problem found is captioned on the view; the message is shown and pending
 * events are processed before false is returned. On success, strLocalPath and strPackagePath hold
 * full file paths rather than folders.
 */
#include "wizard/mdlDatabase.h"

#include "platform/EventPump.h"
#include "platform/FileSystem.h"
#include "platform/SettingNames.h"
#include "platform/SettingsStore.h"
#include "wizard/InstallationCheck.h"
#include "wizard/ReportError.h"
#include "wizard/mdlGlobal.h"

#include <QCoreApplication>

namespace mdlDatabase {

QString NormaliseDirectory(const QString& directory)
{
    // An empty folder stays empty, so no bare "/" is produced.
    if (directory.isEmpty())
        return directory;
    const QChar last = directory.back();
    // A trailing blank or backslash counts as already terminated: "C:/zvk" becomes "C:/zvk/",
    // while "C:/zvk\" and "C:/zvk " come back unchanged.
    if (last == QLatin1Char('/') || last == QLatin1Char(' ') || last == QLatin1Char('\\'))
        return directory;
    return directory + QLatin1Char('/');
}

bool LocateDataFiles(mdlGlobal& state, IStartupView& view)
{
    try {
        QString directory =
            SettingsStore::GetSetting(SettingNames::DatabaseSystem, SettingNames::DatabaseSection,
                                      SettingNames::LocalDbPath, SettingNames::NotThere);
        if (directory == SettingNames::NotThere) {
            // Only a missing setting reaches the installation check; a true result means that
            // check has set its message, and the run stops here.
            if (InstallationMissing(directory, view)) {
                view.ShowErrMsg();
                EventPump::DoEvents();
                return false;
            }
        }

        directory = NormaliseDirectory(directory);
        state.strLocalPath = directory;
        // For "D:/data/" this gives "D:/data/package/" and "D:/data/temp"; the temp path has no
        // trailing separator.
        state.strPackagePath = directory + QStringLiteral("package/");
        state.strTempPath = directory + QStringLiteral("temp");

        // The archive holds personal data and the lock: only the site's own
        // account may change them. Directories that exist are left as they are.
        const bool packageDirectory =
            !FileSystem::Dir(state.strPackagePath, FileSystem::vbDirectory).isEmpty();
        if (packageDirectory &&
            FileSystem::Dir(state.strTempPath, FileSystem::vbDirectory).isEmpty())
            FileSystem::MkDirOwnerOnly(state.strTempPath);
        const QString repository = directory + QStringLiteral("Repository");
        if (packageDirectory && FileSystem::Dir(repository, FileSystem::vbDirectory).isEmpty())
            FileSystem::MkDirOwnerOnly(repository);

        bool failed = false;
        // The failed flag chains the checks, so later ones are skipped and their captions never
        // overwrite the first.
        if (!packageDirectory) {
            view.SetErrMsgCaption(QCoreApplication::translate(
                "mdlDatabase", "Application's directory structure is invalid. Cannot "
                               "process student information and test scores."));
            failed = true;
        }
        if (!failed &&
            FileSystem::Dir(state.strLocalPath + QStringLiteral("dbLocal.mdb")).isEmpty()) {
            view.SetErrMsgCaption(QCoreApplication::translate(
                "mdlDatabase",
                "Local database containing student records was not found. Click Exit, make sure "
                "dbLocal.mdb is at the location shown below, and then run application again."));
            // The path shown is the folder the file was looked for in, because file names are
            // appended only after every check passes.
            view.SetPathNameCaption(state.strLocalPath);
            failed = true;
        }
        if (!failed &&
            FileSystem::Dir(state.strPackagePath + QStringLiteral("dbDistribute.mdb")).isEmpty()) {
            view.SetErrMsgCaption(QCoreApplication::translate(
                "mdlDatabase",
                "Package database file was not found. Click Exit, make sure dbDistribute.mdb is "
                "at the location shown below, and then run application again."));
            view.SetPathNameCaption(state.strPackagePath);
            failed = true;
        }
        if (failed) {
            view.ShowErrMsg();
            view.ShowPathName();
            EventPump::DoEvents();
            return false;
        }

        // "D:/data/" becomes "D:/data/dbLocal.mdb" and "D:/data/package/dbDistribute.mdb"; from
        // here on, callers get file paths.
        state.strLocalPath += QStringLiteral("dbLocal.mdb");
        state.strPackagePath += QStringLiteral("dbDistribute.mdb");
        return true;
    } catch (const AppError& error) {
        ReportError(error);
    }
}

} // namespace mdlDatabase
