/*
 * Finds which site rows are new since the last package. SelectNewRecords reads the end marks of
 * the newest log row into state and opens three sets of rows whose ids lie above those marks. It
 * returns whether any of the three sets has a row. Every AppError ends the process through
 * ReportError, with a tag chosen for missing-table or missing-item errors.
 */
#include "wizard/mdlDatabase.h"

#include "runtime/VariantConvert.h"
#include "wizard/ReportError.h"
#include "wizard/mdlGlobal.h"

namespace mdlDatabase {

namespace {
// These are the two numbers that ReportErrorMessage answers with its "not in expected format" text
// whenever a tag is given.
bool IsMissingItem(const AppError& error)
{
    return error.Number() == ErrNo::DbItemNotFound || error.Number() == ErrNo::DbNoSuchTable;
}
} // namespace

bool SelectNewRecords(mdlGlobal& state)
{
    try {
        state.rsTransLog = state.dbLocal->OpenTable(QStringLiteral("tblTransactionLog"));
        // Only the newest log row counts, even when an older one holds greater marks.
        const QVariantList newest =
            state.dbLocal->NewestRow(QStringLiteral("tblTransactionLog"), QStringLiteral("tr_id"),
                                     {QStringLiteral("test_id_end"), QStringLiteral("cand_id_end"),
                                      QStringLiteral("qtm_id_end")});
        // An empty log gives marks of -1, so every row with an id above -1 counts as new.
        if (newest.isEmpty()) {
            state.lngTestIdEnd = -1;
            state.lngCandIdEnd = -1;
            state.lngQtmIdEnd = -1;
        } else {
            // The indices follow the order of the column list requested: test, candidate, qtm.
            state.lngTestIdEnd = CLng(newest[0]);
            state.lngCandIdEnd = CLng(newest[1]);
            state.lngQtmIdEnd = CLng(newest[2]);
        }

        state.rsNewCandidate = state.dbLocal->OpenRowsAbove(
            QStringLiteral("tblCandidate"), QStringLiteral("candidate_id"), state.lngCandIdEnd);
        state.rsNewTest = state.dbLocal->OpenRowsAbove(
            QStringLiteral("tblTest"), QStringLiteral("test_id"), state.lngTestIdEnd);
        state.rsNewQtmTest = state.dbLocal->OpenRowsAbove(
            QStringLiteral("tblQtmTest"), QStringLiteral("test_id"), state.lngQtmIdEnd);
    } catch (const AppError& error) {
        if (IsMissingItem(error))
            ReportError(error, QStringLiteral("PInvalid"));
        ReportError(error);
    }

    try {
        const bool testEof = state.rsNewTest->Eof();
        const bool testBof = state.rsNewTest->Bof();
        const bool candEof = state.rsNewCandidate->Eof();
        const bool candBof = state.rsNewCandidate->Bof();
        const bool qtmEof = state.rsNewQtmTest->Eof();
        const bool qtmBof = state.rsNewQtmTest->Bof();
        // A set that is at both Eof and Bof is empty; the result is false only when all three sets
        // are empty.
        return !(testEof && testBof && candEof && candBof && qtmEof && qtmBof);
    } catch (const AppError& error) {
        if (IsMissingItem(error))
            ReportError(error, QStringLiteral("DInvalid"));
        ReportError(error);
    }
}

} // namespace mdlDatabase
