#pragma once

// A test's own SQLite connection to a database file, for looking at or
// changing a database behind the program's back (or holding a lock on it).
//
// The one-shot helpers (Exec, Scalar, Count, Rows) open the file for the one
// call, wait up to five seconds for a lock and throw std::runtime_error on a
// failure. A Connection stays open, never waits for a lock, and ends the test
// program with SQLite's message where exec or a query fails; tryExec returns
// SQLite's result code instead.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

struct sqlite3;

namespace Sql {

// SQLite's primary result codes that the tests compare with.
enum ResultCode
{
    Ok = 0,
    Error = 1,
    Busy = 5,
};

class Connection
{
public:
    enum Mode
    {
        ReadWrite,
        ReadOnly,
        Create, // read and write, making the file where there is none
    };

    explicit Connection(const QString& path, Mode mode = ReadWrite);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int tryExec(const QString& sql); // Ok or the failure's result code
    void exec(const QString& sql);
    // The first column of the first row; an invalid QVariant without a row.
    QVariant scalar(const QString& sql);
    // Every row, its columns as Null (an invalid QVariant), qint64, double or QString.
    QList<QVariantList> rows(const QString& sql);
    // The first column of the first row as text: "NULL" for Null, "<no row>"
    // without a row.
    QString text(const QString& sql);

private:
    QString m_path;
    sqlite3* m_db = nullptr;
};

void Exec(const QString& path, const QString& sql);
QVariant Scalar(const QString& path, const QString& sql);
qint64 Count(const QString& path, const QString& table);
// Each row as its columns joined with "|", Null written as "<null>".
QStringList Rows(const QString& path, const QString& sql);

// Restarts SQLite in this process with URI file names off by default, as an
// SQLite built without them has it. Ok, or the first failing step's code.
int RestartWithoutUriFileNames();

} // namespace Sql
