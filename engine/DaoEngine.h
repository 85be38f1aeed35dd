#pragma once

// The database engine over SQLite 3 files, with the operations the packaging
// code relies on (the DAO object model: engine, workspace, database,
// recordset).
//
// * Values cross as QVariant: Null is an invalid QVariant; text QString;
//   whole numbers qint64; real double; blobs QByteArray. A QDateTime is
//   written as SQLite's own date text "YYYY-MM-DD HH:MM:SS" (its date and
//   time fields as they are, no zone conversion). A zero-length text stays a
//   text.
// * Every failure raises AppError: 3024 missing file, 3343 not a database in
//   our format, 3078 missing table or query, 3265 missing column or item,
//   3260 locked by another program (after waiting a few seconds), 3420 object
//   closed; any other SQLite failure ErrNo::DbSqliteBase + SQLite's extended
//   result code, with SQLite's message. Descriptions name the table, column
//   or file.
// * A set's membership is fixed when it is opened: it keeps the ids of its
//   rows and holds no statement open between calls, so no read or write
//   transaction stays open on the file. Its rows are found again by their
//   ids, which are compared as numbers whatever the column's type (the mark
//   included), so that rewriting the table (VACUUM) changes nothing.
// * Statements are made here from table and column names; no caller passes
//   SQL text.
// * The engine never changes the journal mode of a file it opens.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class Database;
class Recordset;
struct Connection; // the open sqlite3 handle, shared by a database and its recordsets

namespace Dao {
// How long an operation waits for a lock held by another program before it
// fails with 3260 (3000 ms unless changed); applies to databases opened later.
void SetLockWait(int milliseconds);
} // namespace Dao

class Workspace
{
public:
    // A shared, writable database. A missing file fails with 3024 and is
    // never created; a file that is not an SQLite database fails with 3343.
    std::shared_ptr<Database> OpenDatabase(const QString& path);

    // A work file: a database that only this program sees until it is
    // complete. Its changes keep their journal in memory and are not flushed:
    // the caller flushes the file once it is complete, and throws away one
    // that is not.
    std::shared_ptr<Database> OpenWorkDatabase(const QString& path);
};

class DBEngine
{
public:
    Workspace& Workspaces(int index);

    // Writes a compacted copy of source at destination (VACUUM INTO) in
    // rollback-journal mode, readable and writable by the owner only; the
    // source is left untouched. Fails when the destination exists.
    void CompactDatabase(const QString& source, const QString& destination);

private:
    Workspace m_workspace;
};

// How Recordset::AppendFrom fills one target column.
struct ColumnCopy
{
    enum Kind
    {
        AsRead,      // the source column's value, Null included
        NullAsEmpty, // the source column's value, a Null as a zero-length text
        Constant     // the same value in every row
    };
    QString target;
    Kind kind = AsRead;
    QString source;    // AsRead and NullAsEmpty
    QVariant constant; // Constant
};

class Database
{
public:
    explicit Database(std::shared_ptr<Connection> connection);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    QString Name() const; // the file's path

    // The rows of a table in ascending order of their ids (compared as
    // numbers), only those whose id is above mark when one is given. 3078
    // names a missing table, 3265 a missing id column.
    std::shared_ptr<Recordset> OpenRowsAbove(const QString& table, const QString& idColumn,
                                             std::optional<qint64> mark = std::nullopt);
    // A table to append rows to (AddNew/Update, AppendFrom); it has no
    // members of its own. 3078 when there is no such table.
    std::shared_ptr<Recordset> OpenTable(const QString& table);
    // The values of columns in the row with the greatest id: ids compared as
    // numbers, an id that is no whole number (a text that is no number, a
    // fraction, a blob, Null) counted greater than any number, and of equal
    // ids the one met last. Empty when the table has no rows. 3078 names a
    // missing table, 3265 a missing column.
    QVariantList NewestRow(const QString& table, const QString& idColumn,
                           const QStringList& columns);

    // Drops the open transaction (a Transaction's, or one begun by
    // TryBeginWrite).
    void Rollback();
    bool InTransaction() const;

    // Begins a transaction that holds the file's write lock from now on, so
    // that no other program writes until it ends; outside any transaction.
    // False, with nothing begun, while another program holds the lock.
    // DbFileReplaced (nothing begun) when another file has taken the
    // database's name since it was opened: a write would go to a file that
    // nobody reads any more.
    bool TryBeginWrite();
    // Commits the outermost transaction without waiting for other programs:
    // false, with the transaction still open, while one of them still reads
    // the file and the commit has to wait for it.
    bool TryCommit();

    // Whether a table has a row; 3078 when there is no such table.
    bool HasRows(const QString& table);
    // Deletes every row of a table; 3078 when there is no such table.
    void EmptyTable(const QString& table);

    // Releases the file: it may then be measured, copied or deleted.
    // Recordsets opened on it fail with 3420 afterwards.
    void Close();
    bool IsOpen() const;

private:
    friend class Transaction;
    std::shared_ptr<Connection> m_connection;
};

// A transaction for a scope: begun when made (3251 inside another one),
// rolled back when it goes unless committed. Commit makes the changes durable
// (on disk when it returns).
class Transaction
{
public:
    explicit Transaction(Database& database);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit();

private:
    std::shared_ptr<Connection> m_connection;
    bool m_open = true;
};

class Recordset
{
public:
    Recordset(std::shared_ptr<Connection> connection, const QString& table, const QString& idColumn,
              std::optional<qint64> mark);
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // Both true exactly when the set is empty.
    bool Eof() const;
    bool Bof() const;
    int RecordCount() const;

    // The first member whose id is not a whole number within [low, high] (its
    // value as stored); an invalid QVariant when every id is, or when the set
    // has no id column.
    QVariant FirstKeyOutside(qint64 low, qint64 high) const;

    // Appending a row: AddNew, Collect the columns it is given (by name, not
    // case sensitive; 3265 when the table has no such column), Update. The
    // row does not join the set's members.
    void AddNew();
    void Collect(const QString& name, const QVariant& value);
    void Update();

    // Appends to this recordset's table one row for every member of source, in
    // source's order, with the target columns filled as listed (inside the
    // open transaction, if any). Rows added to source's table after source
    // was opened are not members; the members are found by their ids, and a
    // member whose row is gone is passed over. The rows are read from one
    // snapshot and appended as one change. onRow(n) is called as rows go, at
    // most a few dozen times a second, and once at the end (n = rows appended
    // so far). Returns the number of rows appended; 3265 names a missing column.
    qint64 AppendFrom(Recordset& source, const QList<ColumnCopy>& columns,
                      const std::function<void(qint64)>& onRow = {});

    // The id of the set's last member, as kept: the last one kept when the set
    // was opened or, once the set has been appended to a table, the last one
    // whose row went in (a member whose row was deleted meanwhile did not).
    // Invalid when there is none. No row is read.
    QVariant LastMemberKey() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
