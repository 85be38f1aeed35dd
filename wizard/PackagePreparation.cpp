#include "wizard/mdlDatabase.h"

#include "platform/EventPump.h"
#include "platform/FileReplace.h"
#include "platform/FileSystem.h"
#include "wizard/ReportError.h"
#include "wizard/mdlGlobal.h"

#include <QFile>
#include <QScopeGuard>

namespace mdlDatabase {

bool PrepareDatabases(mdlGlobal& state)
{
    // A template that is the local database itself (a link to it) would have
    // the site's own rows deleted: it is a template in the wrong format.
    if (FileSystem::SameFile(state.strPackagePath, state.strLocalPath))
        ReportError(AppError(ErrNo::DbNoSuchTable,
                             QStringLiteral("The package template '%1' is the local database '%2'.")
                                 .arg(state.strPackagePath, state.strLocalPath)),
                    QStringLiteral("DBInvalid"));
    try {
        DBEngine& engine = state.Engine();
        state.wsMain = &engine.Workspaces(0);
        state.dbDistribute = state.wsMain->OpenDatabase(state.strPackagePath);
        {
            // The template is closed again whichever way the clearing ends.
            const auto closeTemplate = qScopeGuard([&state] { state.dbDistribute->Close(); });
            ClearPackageTables(state);
        }
        CompactPackageTemplate(state);
        state.dbLocal = state.wsMain->OpenDatabase(state.strLocalPath);
        return true;
    } catch (const AppError& error) {
        ReportError(error);
    }
}

bool ClearPackageTables(mdlGlobal& state)
{
    try {
        // Both in one change, and none at all for a template that is empty
        // already (as it is after every run but one cut short).
        const QString candidates = QStringLiteral("tblCandidate");
        const QString tests = QStringLiteral("tblTest");
        const bool candidateRows = state.dbDistribute->HasRows(candidates);
        const bool testRows = state.dbDistribute->HasRows(tests);
        if (candidateRows || testRows) {
            Transaction clear(*state.dbDistribute);
            if (candidateRows)
                state.dbDistribute->EmptyTable(candidates);
            if (testRows)
                state.dbDistribute->EmptyTable(tests);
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
bool CompactPackageTemplate(mdlGlobal& state)
{
    try {
        const QString source = state.strPackagePath;
        const QString destination = state.strTempPath + QStringLiteral("/dbDistribute.mdb");
        // Left by an earlier start that was cut short: the copy and any
        // journal of it, which would otherwise be applied to the new copy.
        for (const QString& leftover : QStringList{
                 destination, destination + QStringLiteral("-journal"),
                 destination + QStringLiteral("-wal"), destination + QStringLiteral("-shm")}) {
            if (!FileSystem::Dir(leftover).isEmpty())
                FileSystem::Kill(leftover);
        }
        // The compacted copy is flushed once, by the compaction.
        state.Engine().CompactDatabase(source, destination);
        EventPump::DoEvents();
        ReplaceFile(destination, source, true);
        return true;
    } catch (const AppError& error) {
        ReportError(error);
    }
}

} // namespace mdlDatabase
