#include "wizard/mdlDatabase.h"

#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "platform/ProcessEnd.h"
#include "wizard/ReportError.h"
#include "wizard/WizardLog.h"
#include "wizard/mdlGlobal.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLockFile>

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

bool HoldSite()
{
    using namespace mdlGlobal;
    try {
        const QString path = strTempPath + QStringLiteral("/qtm-wizard.lock");
        if (siteLock && siteLock->isLocked() && siteLock->fileName() == path)
            return true; // this wizard holds it already
        siteLock.reset();
        auto lock = std::make_unique<QLockFile>(path);
        // Held for as long as the wizard runs, however long it waits at Ready:
        // only a lock whose program has ended counts as left over.
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0)) {
            if (lock->error() != QLockFile::LockFailedError)
                throw AppError(ErrNo::PathFileAccessError,
                               QCoreApplication::translate(
                                   "mdlDatabase", "Could not create the lock file in '%1'.")
                                   .arg(strTempPath));
            MessageBox::MsgBox(QCoreApplication::translate(
                                   "mdlDatabase", "Another QTM Database Assistant Wizard is "
                                                  "already working on this site.\r\r"
                                                  "Click 'OK' to exit program."),
                               MessageBox::vbExclamation, MessageBox::AppTitle);
            ProcessEnd::EndNow(1);
        }
        siteLock = std::move(lock);
        // No other wizard works on the site now: what a killed run left is
        // nobody's.
        RemoveUnfinishedPackages(QFileInfo(strLocalPath).absolutePath() +
                                 QStringLiteral("/Repository"));
        return true;
    } catch (const AppError& error) {
        ReportError(error);
    }
}

} // namespace mdlDatabase
