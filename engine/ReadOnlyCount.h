#pragma once

// Reading database files that must not be changed, such as the packages kept
// in the archive: nothing is ever written to them or created beside them
// (no journal, no -wal or -shm file), and the work a file can cause is
// bounded, so that a damaged or hostile file costs a moment, not the program.

#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <optional>

namespace Dao {

// How many steps of SQLite's virtual machine one reading may take.
inline constexpr qint64 kReadingWorkBound = 200'000'000;

// Why a file cannot be read.
enum class ReadProblem
{
    None,
    Missing,
    Empty,
    NotADatabase,
    CutShort,        // shorter than its header says
    Unfinished,      // a hot journal lies beside it
    InWriteAheadLog, // committed rows wait in its -wal file
    NoTable,         // one of the tables is missing (or is not a real table)
    TooMuchWork,     // over the bound
    Stopped,         // cancelled
    Damaged,         // SQLite found it damaged or failed otherwise
};

struct TableCounts
{
    // Rows of each table asked for, in the same order; empty when the file
    // cannot be read.
    QList<qint64> counts;
    ReadProblem kind = ReadProblem::None;
    // Why the file cannot be read, in words for the log; empty when it was.
    QString problem;
    QString table; // the table missing, with NoTable
    bool readable() const { return problem.isEmpty(); }
};

// Counts the rows of the real tables (not views) of the file at path, which
// is opened as unchangeable. A file cannot be read when it is empty, not an
// SQLite database, shorter than its header says, damaged, has an unfinished
// transaction beside it (a hot journal or a write-ahead log holding rows),
// lacks one of the tables, or needs more than workBound steps. cancel, when
// given and set (from another thread), ends the reading at once.
TableCounts CountRowsReadOnly(const QString& path, const QStringList& tables,
                              qint64 workBound = kReadingWorkBound,
                              const std::atomic<bool>* cancel = nullptr);

// One row of a site's transaction log.
struct LogMarks
{
    QString day; // the date of date_replication, "yyyy-MM-dd"; empty when unknown
    qint64 candidate = 0;
    qint64 test = 0;
    qint64 qtm = 0;
};

// The transaction log of the local database at path, oldest first (by tr_id
// as a number), read without changing anything. Raises the engine's errors.
QList<LogMarks> ReadTransactionLog(const QString& localPath);

// The greatest ids, in the local database, of the rows a package holds:
// candidates found by ss_no and name, tests and QTM tests by all their
// columns. A kind none of whose rows is found (none in the package, or
// deleted at the site since) is empty. Raises the engine's errors.
struct GreatestIds
{
    std::optional<qint64> candidate;
    std::optional<qint64> test;
    std::optional<qint64> qtm;
};
GreatestIds GreatestLocalIds(const QString& localPath, const QString& packagePath,
                             qint64 workBound = kReadingWorkBound,
                             const std::atomic<bool>* cancel = nullptr);

} // namespace Dao
