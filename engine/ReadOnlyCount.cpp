/*
 * Checks a database file from the outside (its header, its size and the journal or -wal file
 * beside it) before SQLite opens it, then reads it read-only through a Reader whose progress
 * handler charges each call against a step budget and a cancel flag. Reader owns one connection
 * and keeps the kind and text of the first failure. CountRowsReadOnly turns that failure into a
 * TableCounts, while ReadTransactionLog and GreatestLocalIds raise it as the engine's errors.
 * GreatestLocalIds attaches the package to the local database so that one query can join both.
 */
#include "engine/ReadOnlyCount.h"

#include "engine/DaoErrors.h"
#include "engine/SqliteConnection.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace Dao {

namespace {

// The progress handler's interval, in virtual machine steps.
constexpr int kStepsPerCall = 1000;

// Reaches SQLite as the progress handler's context, so it must stay at one address while the
// connection is open; left starts at the work bound and drops by kStepsPerCall on each call.
struct Budget
{
    qint64 left;
    const std::atomic<bool>* cancel;
};

// A nonzero return interrupts the running statement. With left at 200,000,000 the 200,000th call
// leaves 0 and goes on; the next leaves -1000 and stops it, about 200,001,000 steps in.
int onProgress(void* context)
{
    auto* budget = static_cast<Budget*>(context);
    budget->left -= kStepsPerCall;
    return budget->left < 0 || (budget->cancel && budget->cancel->load()) ? 1 : 0;
}

// Reads size bytes from at as one unsigned big-endian number; the caller must make sure they
// exist, which the 100-byte header check does. For example, the bytes 0x10 0x00 at offset 16 give
// 4096.
quint32 bigEndian(const QByteArray& bytes, int at, int size)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | quint8(bytes.at(at + i));
    return value;
}

// What can be told from the file's header and what lies beside it, before
// SQLite reads it; empty when nothing is wrong there.
QString outsideProblem(const QString& path, ReadProblem& kind)
{
    // Records the kind and passes the text on, so each failure stays a single return expression.
    const auto fail = [&kind](ReadProblem what, const QString& text) {
        kind = what;
        return text;
    };
    const QFileInfo info(path);
    if (!info.isFile())
        return fail(ReadProblem::Missing, QStringLiteral("the file is missing"));
    if (info.size() == 0)
        return fail(ReadProblem::Empty, QStringLiteral("the file is empty"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(ReadProblem::Damaged, QStringLiteral("the file cannot be opened: ")) +
               file.errorString();
    const QByteArray header = file.read(100);
    if (header.size() < 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return fail(ReadProblem::NotADatabase, QStringLiteral("not a database"));
    // Two bytes cannot hold 65536, so the header writes it as 1; any other size must be a power of
    // two from 512 to 65536.
    qint64 pageSize = bigEndian(header, 16, 2);
    if (pageSize == 1)
        pageSize = 65536;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return fail(ReadProblem::NotADatabase, QStringLiteral("not a database"));
    const quint32 pages = bigEndian(header, 28, 4);
    // The page count at offset 28 is trusted only when it is nonzero and the change counter at 24
    // equals the number at 92. For example, 10 pages of 4096 bytes need at least 40960 bytes.
    // Otherwise only the multiple-of-page-size test applies.
    const bool pagesValid = pages > 0 && bigEndian(header, 24, 4) == bigEndian(header, 92, 4);
    if (info.size() % pageSize != 0 || (pagesValid && qint64(pages) * pageSize > info.size()))
        return fail(ReadProblem::CutShort, QStringLiteral("the file is cut short"));

    // An unfinished change: a journal that would roll the file back, or a
    // write-ahead log holding committed rows the file alone lacks.
    QFile journal(path + QStringLiteral("-journal"));
    static const QByteArray journalMagic = QByteArray::fromHex("d9d505f920a163d7");
    // A journal that is missing or whose first 8 bytes differ from journalMagic does not count as
    // unfinished.
    if (journal.open(QIODevice::ReadOnly) && journal.read(8) == journalMagic)
        return fail(ReadProblem::Unfinished, QStringLiteral("an unfinished change lies beside it"));
    // A -wal file of at most 32 bytes holds only its header and no frames; a missing one has size
    // 0.
    if (QFileInfo(path + QStringLiteral("-wal")).size() > 32)
        return fail(ReadProblem::InWriteAheadLog,
                    QStringLiteral("part of it is still in its write-ahead log"));
    return {};
}

// Not copyable, because SQLite keeps a pointer to budget and the destructor closes db.
struct Reader
{
    Reader(qint64 workBound, const std::atomic<bool>* cancel) : budget{workBound, cancel} {}
    // sqlite3_close_v2 also accepts a null db, and it must close the handle a failed open may
    // leave behind.
    ~Reader() { sqlite3_close_v2(db); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Opens the file named by a URI or a path read-only; false on failure.
    bool open(const QByteArray& name)
    {
        const int rc = sqlite3_open_v2(name.constData(), &db,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX |
                                           SQLITE_OPEN_PRIVATECACHE | SQLITE_OPEN_URI,
                                       nullptr);
        if (rc != SQLITE_OK) {
            kind = ReadProblem::Damaged;
            problem =
                db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
            return false;
        }
        // Extended codes let raise pass the exact code on; the progress handler counts the work of
        // every statement on this connection.
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, 1000);
        sqlite3_progress_handler(db, kStepsPerCall, onProgress, &budget);
        return true;
    }

    // The local database at path, by its absolute path; 3024 when it is
    // missing.
    bool openLocal(const QString& path)
    {
        // Checked first, so a missing local file is reported as missing rather than as a failed
        // open.
        if (!QFileInfo(path).isFile())
            DaoErrors::fileNotFound(path);
        return open(QFile::encodeName(QFileInfo(path).absoluteFilePath()));
    }

    // Runs a query with text parameters bound in order and hands every row to
    // each; false (and the problem) on failure.
    template <typename Each>
    bool rows(const QByteArray& sql, const QList<QByteArray>& parameters, Each each)
    {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
        // Binding stops at the first error; SQLITE_TRANSIENT makes SQLite copy each parameter.
        for (int i = 0; rc == SQLITE_OK && i < parameters.size(); ++i)
            rc = sqlite3_bind_text(stmt, i + 1, parameters[i].constData(),
                                   int(parameters[i].size()), SQLITE_TRANSIENT);
        while (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            each(stmt);
            // Reset after each row so the loop keeps stepping; it ends on SQLITE_DONE or on an
            // error.
            rc = SQLITE_OK;
        }
        const bool ok = rc == SQLITE_OK || rc == SQLITE_DONE;
        // Masking to the low byte turns any extended interrupt code into SQLITE_INTERRUPT; the
        // cancel flag tells a stop apart from an overrun budget.
        if (!ok && (rc & 0xff) == SQLITE_INTERRUPT) {
            const bool stopped = budget.cancel && budget.cancel->load();
            kind = stopped ? ReadProblem::Stopped : ReadProblem::TooMuchWork;
            problem = stopped ? QStringLiteral("stopped")
                              : QStringLiteral("reading it takes too much work");
        } else if (!ok) {
            kind = ReadProblem::Damaged;
            problem = QString::fromUtf8(sqlite3_errmsg(db));
        }
        // Also correct when prepare failed and stmt is still null.
        sqlite3_finalize(stmt);
        return ok;
    }

    // The first column of the query's row as a whole number; none for Null or
    // without a row.
    bool number(const QByteArray& sql, const QList<QByteArray>& parameters,
                std::optional<qint64>& value)
    {
        value.reset();
        // Should several rows come, the last non-Null value wins.
        return rows(sql, parameters, [&value](sqlite3_stmt* stmt) {
            if (sqlite3_column_type(stmt, 0) != SQLITE_NULL)
                value = sqlite3_column_int64(stmt, 0);
        });
    }

    [[noreturn]] void raise(const QString& path) const
    {
        DaoErrors::fromSqlite(db ? sqlite3_extended_errcode(db) : SQLITE_ERROR, problem, path);
    }

    sqlite3* db = nullptr;
    Budget budget;
    ReadProblem kind = ReadProblem::None;
    QString problem;
};

} // namespace

TableCounts CountRowsReadOnly(const QString& path, const QStringList& tables, qint64 workBound,
                              const std::atomic<bool>* cancel)
{
    TableCounts result;
    // When a failure is found outside, SQLite never opens the file.
    result.problem = outsideProblem(path, result.kind);
    if (!result.readable())
        return result;
    Reader reader(workBound, cancel);
    std::optional<qint64> count;
    bool ok = reader.open(ReadOnlyUri(path, true));
    for (int i = 0; ok && i < tables.size(); ++i) {
        // Only a real table counts: a view of that name is run by SQLite's
        // rules, not the package's, and may never end.
        ok = reader.number("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                           "name = ?1 COLLATE NOCASE AND sql NOT LIKE 'CREATE VIRTUAL%'",
                           {tables[i].toUtf8()}, count);
        // A name that is absent, a view or a virtual table gives 0 here.
        if (ok && count != 1) {
            reader.kind = ReadProblem::NoTable;
            reader.problem = QStringLiteral("it has no table %1").arg(tables[i]);
            result.table = tables[i];
            ok = false;
        }
        // Counting is skipped once any step has failed.
        ok = ok &&
             reader.number("SELECT count(*) FROM main." + quoted(tables[i]).toUtf8(), {}, count);
        if (ok)
            result.counts << count.value_or(0);
    }
    // A failure clears all counts, so a result never holds partial ones; table is set only for
    // NoTable.
    if (!ok) {
        result.counts.clear();
        result.kind = reader.kind;
        result.problem = reader.problem;
    }
    return result;
}

QList<LogMarks> ReadTransactionLog(const QString& localPath)
{
    Reader reader(kReadingWorkBound, nullptr);
    QList<LogMarks> marks;
    const bool ok =
        reader.openLocal(localPath) &&
        reader.rows(
            "SELECT substr(date_replication, 1, 10), CAST(cand_id_end AS INTEGER), "
            "CAST(test_id_end AS INTEGER), CAST(qtm_id_end AS INTEGER) FROM "
            "tblTransactionLog ORDER BY CAST(tr_id AS INTEGER)",
            {}, [&](sqlite3_stmt* stmt) {
                // A Null date gives an empty day, and a Null id gives 0.
                marks << LogMarks{
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))),
                    sqlite3_column_int64(stmt, 1), sqlite3_column_int64(stmt, 2),
                    sqlite3_column_int64(stmt, 3)};
            });
    if (!ok)
        reader.raise(localPath);
    return marks;
}

GreatestIds GreatestLocalIds(const QString& localPath, const QString& packagePath, qint64 workBound,
                             const std::atomic<bool>* cancel)
{
    Reader reader(workBound, cancel);
    bool ok =
        reader.openLocal(localPath) &&
        reader.rows("ATTACH ?1 AS package", {ReadOnlyUri(packagePath, true)}, [](sqlite3_stmt*) {});
    GreatestIds ids;
    // Each query runs only while everything before it succeeded, so the first failure is the one
    // raised.
    const auto greatest = [&](const QByteArray& sql, std::optional<qint64>& id) {
        if (ok)
            ok = reader.number(sql, {}, id);
    };
    // The package keeps every column of these as the site had it, and the
    // ids never: a row is found again by the columns it carries.
    greatest("SELECT max(CAST(c.candidate_id AS INTEGER)) FROM package.tblCandidate p JOIN "
             "main.tblCandidate c ON c.ss_no = p.ss_no AND c.first_name IS p.first_name AND "
             "c.last_name IS p.last_name AND c.birth_date IS p.birth_date",
             ids.candidate);
    greatest("SELECT max(CAST(t.test_id AS INTEGER)) FROM package.tblTest p JOIN main.tblTest t "
             "ON t.ss_no = p.ss_no AND t.date_exam IS p.date_exam AND t.total_answered IS "
             "p.total_answered AND t.score IS p.score WHERE p.Type = '04050'",
             ids.test);
    greatest("SELECT max(CAST(t.test_id AS INTEGER)) FROM package.tblTest p JOIN "
             "main.tblQtmTest t ON t.ss_no = p.ss_no AND t.date_exam IS p.date_exam AND "
             "t.total_answered IS p.total_answered AND t.score IS p.score AND t.Type IS p.Type",
             ids.qtm);
    if (!ok)
        reader.raise(packagePath);
    return ids;
}

} // namespace Dao
