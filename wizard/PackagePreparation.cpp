#include "wizard/mdlDatabase.h"

#include "platform/EventPump.h"
#include "platform/FileReplace.h"
#include "platform/FileSystem.h"
#include "wizard/ReportError.h"
#include "wizard/mdlGlobal.h"

#include <QFile>
#include <QScopeGuard>

namespace mdlDatabase {

bool PrepareDatabases()
{
    using namespace mdlGlobal;
    // A template that is the local database itself (a link to it) would have
    // the site's own rows deleted: it is a template in the wrong format.
    if (FileSystem::SameFile(strPackagePath, strLocalPath))
        ReportError(AppError(ErrNo::DbNoSuchTable,
                             QStringLiteral("The package template '%1' is the local database '%2'.")
                                 .arg(strPackagePath, strLocalPath)),
                    QStringLiteral("DBInvalid"));
    try {
        DBEngine& engine = Engine();
        wsMain = &engine.Workspaces(0);
        dbDistribute = wsMain->OpenDatabase(strPackagePath);
        {
            // The template is closed again whichever way the clearing ends.
            const auto closeTemplate = qScopeGuard([] { dbDistribute->Close(); });
            ClearPackageTables();
        }
        CompactPackageTemplate();
        dbLocal = wsMain->OpenDatabase(strLocalPath);
        return true;
    } catch (const AppError& error) {
        ReportError(error);
    }
}

bool ClearPackageTables()
{
    using namespace mdlGlobal;
    try {
        // Both in one change, and none at all for a template that is empty
        // already (as it is after every run but one cut short).
        const QString candidates = QStringLiteral("tblCandidate");
        const QString tests = QStringLiteral("tblTest");
        const bool candidateRows = dbDistribute->HasRows(candidates);
        const bool testRows = dbDistribute->HasRows(tests);
        if (candidateRows || testRows) {
            Transaction clear(*dbDistribute);
            if (candidateRows)
                dbDistribute->EmptyTable(candidates);
            if (testRows)
                dbDistribute->EmptyTable(tests);
            clear.Commit();
        }
        return true;
    } catch (const AppError& error) {
        ReportError(error);
    }
}

// The compacted template is made in the temp directory and then put in the
// template's place in one rename, so that the template path never stands
// empty: a crash at any point leaves the old or the new template there.
bool CompactPackageTemplate()
{
    using namespace mdlGlobal;
    try {
        const QString source = strPackagePath;
        const QString destination = strTempPath + QStringLiteral("/dbDistribute.mdb");
        // Left by an earlier start that was cut short: the copy and any
        // journal of it, which would otherwise be applied to the new copy.
        for (const QString& leftover : QStringList{
                 destination, destination + QStringLiteral("-journal"),
                 destination + QStringLiteral("-wal"), destination + QStringLiteral("-shm")}) {
            if (!FileSystem::Dir(leftover).isEmpty())
                FileSystem::Kill(leftover);
        }
        // The compacted copy is flushed once, by the compaction.
        Engine().CompactDatabase(source, destination);
        EventPump::DoEvents();
        ReplaceFile(destination, source, true);
        return true;
    } catch (const AppError& error) {
        ReportError(error);
    }
}

} // namespace mdlDatabase
