#include "wizard/mdlDatabase.h"

#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "platform/ProcessEnd.h"
#include "platform/SiteLockFile.h"
#include "wizard/ReportError.h"
#include "wizard/WizardLog.h"
#include "wizard/mdlGlobal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace mdlDatabase {

namespace {

// A package being made is a work file of the wizard's own in the archive's
// work directory (".qtm-unfinished/.qtm-unfinished-Xy12Zq") until it is
// complete; a run that was killed leaves it behind. Only that directory is
// read, and nothing else is touched.
void RemoveUnfinishedPackages(const QString& repository)
{
    FileSystem::RemoveWorkFiles(repository + QStringLiteral("/.qtm-unfinished"));
}

} // namespace

bool HoldSite(mdlGlobal& state)
{
    try {
        const QString path = state.strTempPath + QStringLiteral("/qtm-wizard.lock");
        if (state.siteLock && state.siteLock->isLocked() && state.siteLock->fileName() == path)
            return true; // this wizard holds it already
        state.siteLock.reset();
        // Held for as long as the wizard runs, however long it waits at Ready.
        // The kernel gives it up when the wizard ends in any way, so a lock
        // file that no running wizard holds is never in the way.
        auto lock = SiteLockFile::TryHold(path);
        if (!lock) {
            // The site taken is named on a line of its own.
            MessageBox::MsgBox(
                QCoreApplication::translate("mdlDatabase",
                                            "Another QTM Database Assistant Wizard is "
                                            "already working on this site.\r%1\r\r"
                                            "Click 'OK' to exit program.")
                    .arg(QDir::toNativeSeparators(QFileInfo(state.strLocalPath).path())),
                MessageBox::vbExclamation, MessageBox::AppTitle);
            ProcessEnd::EndNow(1);
        }
        state.siteLock = std::move(lock);
        // No other wizard works on the site now: what a killed run left is
        // nobody's.
        RemoveUnfinishedPackages(QFileInfo(state.strLocalPath).absolutePath() +
                                 QStringLiteral("/Repository"));
        return true;
    } catch (const AppError& error) {
        ReportError(error);
    }
}

} // namespace mdlDatabase
