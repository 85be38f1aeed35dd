/*
 * Copies the new candidate and test rows held in mdlGlobal into a distribution package database
 * and reports progress while it runs. CopyNewRecords first calls OpenPackage. When ArchivePackage
 * succeeds, OpenPackage sets dbDistribute and the package's candidate and test recordsets.
 * CopyNewRecords then adds up the source row counts to size the progress bar. Candidate rows are
 * copied column by column, and in some columns a Null becomes an empty text. Rows from both test
 * sources go into the one package test table, each with a Type. All inserts run in a single
 * transaction on dbDistribute.
 */
#include "packaging/mdlDatabase.h"

#include "app/ReportError.h"
#include "app/mdlGlobal.h"
#include "platform/EventPump.h"

#include <array>
#include <limits>

namespace mdlDatabase {

namespace {

// The candidate columns copied as read, Null included.
const std::array<QString, 11> kAsRead = {
    QStringLiteral("ss_no"),   QStringLiteral("first_name"), QStringLiteral("last_name"),
    QStringLiteral("birth_date"), QStringLiteral("sex"),     QStringLiteral("h_addr1"),
    QStringLiteral("h_city"),  QStringLiteral("h_st"),       QStringLiteral("h_zip"),
    QStringLiteral("h_phone"), QStringLiteral("o_phone")};

// The candidate columns whose Null becomes a zero-length text.
const std::array<QString, 13> kNullAsEmpty = {
    QStringLiteral("f_phone"), QStringLiteral("race"),    QStringLiteral("o_name"),
    QStringLiteral("o_addr1"), QStringLiteral("o_city"),  QStringLiteral("o_st"),
    QStringLiteral("o_zip"),   QStringLiteral("email"),   QStringLiteral("cur_pos"),
    QStringLiteral("cur_years"), QStringLiteral("juris"), QStringLiteral("ty_org"),
    QStringLiteral("stat")};

// The columns that both test sources share; each loop sets Type separately.
const std::array<QString, 4> kTestColumns = {QStringLiteral("ss_no"), QStringLiteral("date_exam"),
                                             QStringLiteral("total_answered"),
                                             QStringLiteral("score")};

// A recordset with no rows is at Eof and Bof at the same time.
bool IsEmpty(const Recordset& set) { return set.Eof() && set.Bof(); }

// Adds a recordset's row count to a running total in 64 bits, so a sum above the 32-bit maximum
// raises Overflow instead of wrapping. For example, 2147483000 plus 1000 gives 2147484000, which
// raises.
std::int32_t AddCount(std::int32_t total, Recordset& set)
{
    if (IsEmpty(set))
        return total;
    // This leaves the cursor on the last row, so the copy loops below start again with MoveFirst.
    set.MoveLast();
    const qint64 sum = qint64(total) + set.RecordCount();
    if (sum > std::numeric_limits<std::int32_t>::max())
        throw AppError(ErrNo::Overflow, QStringLiteral("Overflow"));
    return static_cast<std::int32_t>(sum);
}

} // namespace

void OpenPackage()
{
    using namespace mdlGlobal;
    try {
        // When this returns false nothing is opened, and dbDistribute and the package recordsets
        // keep whatever they held before.
        if (ArchivePackage(strPackagePath)) {
            dbDistribute = wsMain->OpenDatabase(strPackagePath);
            rsPkgCandidate = dbDistribute->OpenRecordset(QStringLiteral("SELECT * FROM tblCandidate;"),
                                                         Dao::dbOpenDynaset);
            rsPkgTest = dbDistribute->OpenRecordset(QStringLiteral("SELECT * FROM tblTest;"),
                                                    Dao::dbOpenDynaset);
        }
    } catch (const AppError& error) {
        // Failures are reported here and are not passed on to the caller.
        ReportError(error);
    }
}

// Copies one field and writes a zero-length text where the source is Null or invalid. A failure is
// reported, and the rest of the row is still copied.
void CopyFieldNullAsEmpty(Field target, Field source)
{
    try {
        const QVariant value = source.Value();
        target.SetValue(Dao::IsNull(value) ? QVariant(QString(QLatin1String(""))) : value);
    } catch (const AppError& error) {
        ReportError(error);
    }
}

std::int32_t CopyNewRecords(IProgressView& progress)
{
    using namespace mdlGlobal;
    try {
        OpenPackage();
        progress.SetProgressVisible(true);
        EventPump::DoEvents();

        // The total is the sum of the rows in all three sources. When there are none, the progress
        // maximum is left unchanged.
        std::int32_t total = 0;
        total = AddCount(total, *rsNewCandidate);
        total = AddCount(total, *rsNewTest);
        total = AddCount(total, *rsNewQtmTest);
        if (total != 0)
            progress.SetProgressMax(total);
        progress.SetProgressMin(0);

        // All rows go into the package in one transaction: it is complete and
        // on disk when this returns, before the log row is written.
        dbDistribute->BeginTrans();
        // Counts rows across all three loops, so after the last row the progress value equals
        // total.
        std::int32_t counter = 0;

        if (!IsEmpty(*rsNewCandidate)) {
            Recordset& source = *rsNewCandidate;
            Recordset& target = *rsPkgCandidate;
            // MoveFirst is needed because AddCount left the cursor on the last row.
            for (source.MoveFirst(); !source.Eof(); source.MoveNext()) {
                target.AddNew();
                // These columns take the source value as read, Null included.
                for (const QString& column : kAsRead)
                    target.Collect(column, source.Value(column));
                for (const QString& column : kNullAsEmpty)
                    CopyFieldNullAsEmpty(target.Fields(column), source.Fields(column));
                // Update writes the added row, and progress goes up by one for each row written.
                target.Update();
                progress.SetProgressValue(++counter);
            }
        }

        if (!IsEmpty(*rsNewTest)) {
            Recordset& source = *rsNewTest;
            Recordset& target = *rsPkgTest;
            // Every row from rsNewTest gets this fixed Type, while rows from rsNewQtmTest keep
            // their own Type.
            const QVariant type(QStringLiteral("04050"));
            for (source.MoveFirst(); !source.Eof(); source.MoveNext()) {
                target.AddNew();
                for (const QString& column : kTestColumns)
                    target.Collect(column, source.Value(column));
                target.Collect(QStringLiteral("Type"), type);
                target.Update();
                progress.SetProgressValue(++counter);
            }
        }

        if (!IsEmpty(*rsNewQtmTest)) {
            Recordset& source = *rsNewQtmTest;
            // Both test sources write to the same package table, rsPkgTest.
            Recordset& target = *rsPkgTest;
            for (source.MoveFirst(); !source.Eof(); source.MoveNext()) {
                target.AddNew();
                for (const QString& column : kTestColumns)
                    target.Collect(column, source.Value(column));
                target.Collect(QStringLiteral("Type"), source.Value(QStringLiteral("Type")));
                target.Update();
                progress.SetProgressValue(++counter);
            }
        }

        // The commit runs only after all three loops. An error before this point goes to the catch
        // below without committing.
        dbDistribute->CommitTrans();
        return total;
    } catch (const AppError& error) {
        // A missing item or a missing table is reported first as DBInvalid and then by the general
        // report.
        if (error.Number() == ErrNo::DbItemNotFound || error.Number() == ErrNo::DbNoSuchTable)
            ReportError(error, QStringLiteral("DBInvalid"));
        ReportError(error);
    }
}

} // namespace mdlDatabase
