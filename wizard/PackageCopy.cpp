#include "wizard/mdlDatabase.h"

#include "platform/EventPump.h"
#include "platform/FileSystem.h"
#include "runtime/VariantConvert.h"
#include "wizard/ReportError.h"
#include "wizard/WizardLog.h"
#include "wizard/mdlGlobal.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <limits>

namespace mdlDatabase {

namespace {

// The candidate columns copied as read, Null included.
const std::array<QString, 11> kAsRead = {
    QStringLiteral("ss_no"),      QStringLiteral("first_name"), QStringLiteral("last_name"),
    QStringLiteral("birth_date"), QStringLiteral("sex"),        QStringLiteral("h_addr1"),
    QStringLiteral("h_city"),     QStringLiteral("h_st"),       QStringLiteral("h_zip"),
    QStringLiteral("h_phone"),    QStringLiteral("o_phone")};

// The candidate columns whose Null becomes a zero-length text.
const std::array<QString, 13> kNullAsEmpty = {
    QStringLiteral("f_phone"),   QStringLiteral("race"),   QStringLiteral("o_name"),
    QStringLiteral("o_addr1"),   QStringLiteral("o_city"), QStringLiteral("o_st"),
    QStringLiteral("o_zip"),     QStringLiteral("email"),  QStringLiteral("cur_pos"),
    QStringLiteral("cur_years"), QStringLiteral("juris"),  QStringLiteral("ty_org"),
    QStringLiteral("stat")};

const std::array<QString, 4> kTestColumns = {QStringLiteral("ss_no"), QStringLiteral("date_exam"),
                                             QStringLiteral("total_answered"),
                                             QStringLiteral("score")};

// How often a run that waits for the site's database asks again (ms).
constexpr int kLockPollMs = 50;
int siteWaitLimitMs = 2 * 60 * 1000;

// Takes away a work file that will not become a package.
void RemoveWorkFile(const QString& path)
{
    if (FileSystem::IsWorkFileName(QFile::encodeName(QFileInfo(path).fileName()).constData()) &&
        !QFile::remove(path) && QFileInfo::exists(path))
        qCWarning(lcWizard, "cannot remove the unfinished package %s", qPrintable(path));
}

bool IsEmpty(const Recordset& set)
{
    return set.Eof() && set.Bof();
}

ColumnCopy AsRead(const QString& column)
{
    return ColumnCopy{column, ColumnCopy::AsRead, column, {}};
}

std::int32_t AddCount(std::int32_t total, const Recordset& set)
{
    if (IsEmpty(set))
        return total;
    const qint64 sum = qint64(total) + set.RecordCount();
    if (sum > std::numeric_limits<std::int32_t>::max())
        throw AppError::FromNumber(ErrNo::Overflow);
    return static_cast<std::int32_t>(sum);
}

// Ids go into the log as signed 32-bit whole numbers: a set with an id that is
// not one (3000000000, 12.5, "abc", a blob) is refused before anything is
// made or logged.
void RefuseIdsOutsideLong(const Recordset& set, const QString& table, const QString& column)
{
    const QVariant id = set.FirstKeyOutside(std::numeric_limits<std::int32_t>::min(),
                                            std::numeric_limits<std::int32_t>::max());
    if (!id.isValid())
        return;
    // A whole number too large for the log overflows; anything else (a
    // fraction, a text that is no number, a blob) does not match the type.
    const bool number = ReadNumber(id).isWhole();
    const QString shown =
        id.typeId() == QMetaType::QByteArray
            ? QStringLiteral("X'%1'").arg(QString::fromLatin1(id.toByteArray().toHex()))
            : id.toString();
    const int error = number ? ErrNo::Overflow : ErrNo::TypeMismatch;
    throw AppError(error,
                   QStringLiteral("%1: %2 %3 of %4 is not a whole number from -2147483648 to "
                                  "2147483647.")
                       .arg(ErrorText(error), column, shown, table));
}

} // namespace

void OpenPackage(mdlGlobal& state)
{
    QString work;
    try {
        // The package is filled while nobody else sees it: a copy of the
        // template in the archive's hidden work directory. It
        // gets its dated name once it is complete (ArchivePackage).
        work = FileSystem::CopyToWorkFile(state.strPackagePath,
                                          FileSystem::WorkDirectory(ArchiveWithRoomToday(state)));
        state.dbDistribute = state.wsMain->OpenWorkDatabase(work);
        state.rsPkgCandidate = state.dbDistribute->OpenTable(QStringLiteral("tblCandidate"));
        state.rsPkgTest = state.dbDistribute->OpenTable(QStringLiteral("tblTest"));
    } catch (const AppError& error) {
        RemoveWorkFile(work);
        ReportError(error);
    }
}

ColumnCopy CopyFieldNullAsEmpty(const QString& column)
{
    return ColumnCopy{column, ColumnCopy::NullAsEmpty, column, {}};
}

void SetSiteWaitLimit(int milliseconds)
{
    siteWaitLimitMs = milliseconds;
}

int SiteWaitLimit()
{
    return siteWaitLimitMs;
}

void HoldLocalDatabase(mdlGlobal& state, IProgressView* view)
{
    if (state.dbLocal->InTransaction())
        return;
    QElapsedTimer waited;
    waited.start();
    bool told = false;
    while (!state.dbLocal->TryBeginWrite()) {
        if (waited.elapsed() >= siteWaitLimitMs)
            throw AppError(ErrNo::DbLocked,
                           QStringLiteral("The site's database '%1' was kept locked by another "
                                          "program for %2 seconds. Nothing was packaged; try "
                                          "again when the site's program is idle.")
                               .arg(state.strLocalPath)
                               .arg(siteWaitLimitMs / 1000));
        if (!told && view) {
            view->ShowWaitingForSite(true);
            told = true;
        }
        EventPump::Wait(kLockPollMs);
    }
    if (told)
        view->ShowWaitingForSite(false);
}

std::int32_t CopyNewRecords(mdlGlobal& state, IProgressView& progress)
{
    try {
        RefuseIdsOutsideLong(*state.rsNewCandidate, QStringLiteral("tblCandidate"),
                             QStringLiteral("candidate_id"));
        RefuseIdsOutsideLong(*state.rsNewTest, QStringLiteral("tblTest"),
                             QStringLiteral("test_id"));
        RefuseIdsOutsideLong(*state.rsNewQtmTest, QStringLiteral("tblQtmTest"),
                             QStringLiteral("test_id"));
        // The daily limit is told before anything is made, and the site's
        // database is held for the log row before the package exists.
        ArchiveWithRoomToday(state);
        HoldLocalDatabase(state, &progress);
        OpenPackage(state);
        progress.SetProgressVisible(true);
        EventPump::DoEvents();

        std::int32_t total = 0;
        total = AddCount(total, *state.rsNewCandidate);
        total = AddCount(total, *state.rsNewTest);
        total = AddCount(total, *state.rsNewQtmTest);
        if (total != 0)
            progress.SetProgressMax(total);
        progress.SetProgressMin(0);

        // All rows go into the package in one transaction.
        std::int32_t counter = 0;
        {
            Transaction fill(*state.dbDistribute);

            // Each set goes in set-wise, which is much faster than a row at a
            // time and gives the same rows, in the same order.
            const auto append = [&](Recordset& target, Recordset& source,
                                    const QList<ColumnCopy>& columns) {
                const std::int32_t before = counter;
                const qint64 appended = target.AppendFrom(source, columns, [&](qint64 rows) {
                    progress.SetProgressValue(before + std::int32_t(rows));
                });
                counter = before + std::int32_t(appended);
            };

            QList<ColumnCopy> candidateColumns;
            for (const QString& column : kAsRead)
                candidateColumns << AsRead(column);
            for (const QString& column : kNullAsEmpty)
                candidateColumns << CopyFieldNullAsEmpty(column);
            append(*state.rsPkgCandidate, *state.rsNewCandidate, candidateColumns);

            QList<ColumnCopy> testColumns;
            for (const QString& column : kTestColumns)
                testColumns << AsRead(column);
            const ColumnCopy type{
                QStringLiteral("Type"), ColumnCopy::Constant, {}, QStringLiteral("04050")};
            append(*state.rsPkgTest, *state.rsNewTest, testColumns + QList{type});
            append(*state.rsPkgTest, *state.rsNewQtmTest,
                   testColumns + QList{AsRead(QStringLiteral("Type"))});
            fill.Commit();
        }

        // Complete: flushed once, then given its dated name.
        state.dbDistribute->Close();
        QString path = state.dbDistribute->Name();
        ArchivePackage(state, path);
        state.strPackagePath = path;

        // No log row follows an empty run: the site's database is let go.
        if (total == 0)
            state.dbLocal->Rollback();
        return total;
    } catch (const AppError& error) {
        if (state.dbDistribute) {
            state.dbDistribute->Close();
            RemoveWorkFile(state.dbDistribute->Name());
        }
        if (error.Number() == ErrNo::DbItemNotFound || error.Number() == ErrNo::DbNoSuchTable)
            ReportError(error, QStringLiteral("DBInvalid"));
        ReportError(error);
    }
}

} // namespace mdlDatabase
