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

bool IsEmpty(const Recordset& set)
{
    return set.Eof() && set.Bof();
}
} // namespace

bool SelectNewRecords()
{
    using namespace mdlGlobal;
    try {
        rsTransLog =
            dbLocal->OpenRowsAbove(QStringLiteral("tblTransactionLog"), QStringLiteral("tr_id"));
        if (IsEmpty(*rsTransLog)) {
            lngTestIdEnd = -1;
            lngCandIdEnd = -1;
            lngQtmIdEnd = -1;
        } else {
            rsTransLog->MoveLast();
            lngTestIdEnd = CLng(rsTransLog->Value(QStringLiteral("test_id_end")));
            lngCandIdEnd = CLng(rsTransLog->Value(QStringLiteral("cand_id_end")));
            lngQtmIdEnd = CLng(rsTransLog->Value(QStringLiteral("qtm_id_end")));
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
