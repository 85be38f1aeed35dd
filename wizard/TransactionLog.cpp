#include "wizard/mdlDatabase.h"

#include "platform/Clock.h"
#include "platform/EventPump.h"
#include "runtime/VariantConvert.h"
#include "wizard/ReportError.h"
#include "wizard/mdlGlobal.h"

#include <QElapsedTimer>

namespace mdlDatabase {

namespace {
// The greatest id of a set that went into the package (the sets are in
// ascending order of their ids), as the set kept it, or the mark it started
// from when none did. No row is read again: a row the site deleted or
// renumbered meanwhile is simply not in the package.
QVariant EndMark(const Recordset& set, std::int32_t mark)
{
    const QVariant last = set.LastMemberKey();
    return last.isValid() ? QVariant(qint64(CLng(last))) : QVariant(qint64(mark));
}

// Commits the log row. The site's database is held for writing already; a
// commit may still have to wait for a program that is reading it.
void CommitLogRow(const mdlGlobal& state)
{
    QElapsedTimer waited;
    waited.start();
    while (!state.dbLocal->TryCommit()) {
        if (waited.elapsed() >= SiteWaitLimit())
            throw AppError(ErrNo::DbLocked,
                           QStringLiteral("The site's database '%1' was kept busy by another "
                                          "program; the log row could not be stored.")
                               .arg(state.strLocalPath));
        EventPump::Wait(50);
    }
}
} // namespace

bool WriteTransactionLog(mdlGlobal& state)
{
    try {
        HoldLocalDatabase(state, nullptr);
        state.rsTransLog->AddNew();
        const QDateTime now = Clock::Now();
        state.rsTransLog->Collect(
            QStringLiteral("date_replication"),
            QDateTime(now.date(),
                      QTime(now.time().hour(), now.time().minute(), now.time().second())));
        state.rsTransLog->Collect(QStringLiteral("cand_id_end"),
                                  EndMark(*state.rsNewCandidate, state.lngCandIdEnd));
        state.rsTransLog->Collect(QStringLiteral("test_id_end"),
                                  EndMark(*state.rsNewTest, state.lngTestIdEnd));
        state.rsTransLog->Collect(QStringLiteral("qtm_id_end"),
                                  EndMark(*state.rsNewQtmTest, state.lngQtmIdEnd));
        state.rsTransLog->Update();
        CommitLogRow(state);
        return true;
    } catch (const AppError& error) {
        ReportError(error, QStringLiteral("Trans"));
    }
}

} // namespace mdlDatabase
