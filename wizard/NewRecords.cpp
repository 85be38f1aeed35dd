#include "wizard/mdlDatabase.h"

#include "runtime/VariantConvert.h"
#include "wizard/ReportError.h"
#include "wizard/mdlGlobal.h"

namespace mdlDatabase {

namespace {
bool IsMissingItem(const AppError& error)
{
    return error.Number() == ErrNo::DbItemNotFound || error.Number() == ErrNo::DbNoSuchTable;
}
} // namespace

bool SelectNewRecords()
{
    using namespace mdlGlobal;
    try {
        rsTransLog = dbLocal->OpenTable(QStringLiteral("tblTransactionLog"));
        // Only the newest log row counts, even when an older one holds greater marks.
        const QVariantList newest =
            dbLocal->NewestRow(QStringLiteral("tblTransactionLog"), QStringLiteral("tr_id"),
                               {QStringLiteral("test_id_end"), QStringLiteral("cand_id_end"),
                                QStringLiteral("qtm_id_end")});
        if (newest.isEmpty()) {
            lngTestIdEnd = -1;
            lngCandIdEnd = -1;
            lngQtmIdEnd = -1;
        } else {
            lngTestIdEnd = CLng(newest[0]);
            lngCandIdEnd = CLng(newest[1]);
            lngQtmIdEnd = CLng(newest[2]);
        }

        rsNewCandidate = dbLocal->OpenRowsAbove(QStringLiteral("tblCandidate"),
                                                QStringLiteral("candidate_id"), lngCandIdEnd);
        rsNewTest = dbLocal->OpenRowsAbove(QStringLiteral("tblTest"), QStringLiteral("test_id"),
                                           lngTestIdEnd);
        rsNewQtmTest = dbLocal->OpenRowsAbove(QStringLiteral("tblQtmTest"),
                                              QStringLiteral("test_id"), lngQtmIdEnd);
    } catch (const AppError& error) {
        if (IsMissingItem(error))
            ReportError(error, QStringLiteral("PInvalid"));
        ReportError(error);
    }

    try {
        const bool testEof = rsNewTest->Eof();
        const bool testBof = rsNewTest->Bof();
        const bool candEof = rsNewCandidate->Eof();
        const bool candBof = rsNewCandidate->Bof();
        const bool qtmEof = rsNewQtmTest->Eof();
        const bool qtmBof = rsNewQtmTest->Bof();
        return !(testEof && testBof && candEof && candBof && qtmEof && qtmBof);
    } catch (const AppError& error) {
        if (IsMissingItem(error))
            ReportError(error, QStringLiteral("DInvalid"));
        ReportError(error);
    }
}

} // namespace mdlDatabase
