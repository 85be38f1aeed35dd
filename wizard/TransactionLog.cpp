#include "wizard/mdlDatabase.h"

#include "platform/Clock.h"
#include "runtime/VariantConvert.h"
#include "wizard/ReportError.h"
#include "wizard/mdlGlobal.h"

namespace mdlDatabase {

namespace {
// The greatest id of a set (its last row, the sets being in ascending order
// of their ids) as a whole number, or the mark it started from.
QVariant EndMark(Recordset& set, const QString& idColumn, std::int32_t mark)
{
    if (set.Eof() && set.Bof())
        return QVariant(qint64(mark));
    set.MoveLast();
    return QVariant(qint64(CLng(set.Value(idColumn))));
}
} // namespace

bool WriteTransactionLog()
{
    using namespace mdlGlobal;
    try {
        rsTransLog->AddNew();
        const QDateTime now = Clock::Now();
        rsTransLog->Collect(QStringLiteral("date_replication"),
                            QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(),
                                                        now.time().second())));
        rsTransLog->Collect(QStringLiteral("cand_id_end"),
                            EndMark(*rsNewCandidate, QStringLiteral("candidate_id"), lngCandIdEnd));
        rsTransLog->Collect(QStringLiteral("test_id_end"),
                            EndMark(*rsNewTest, QStringLiteral("test_id"), lngTestIdEnd));
        rsTransLog->Collect(QStringLiteral("qtm_id_end"),
                            EndMark(*rsNewQtmTest, QStringLiteral("test_id"), lngQtmIdEnd));
        rsTransLog->Update(Dao::dbUpdateRegular, false);
        return true;
    } catch (const AppError& error) {
        ReportError(error, QStringLiteral("Trans"));
    }
}

} // namespace mdlDatabase
