#pragma once

// A connection of its own to an SQLite file, for tests that look at or change
// a database behind the program's back (or hold a lock on it). Failures of
// exec and the queries end the test program with SQLite's message; tryExec
// returns SQLite's result code instead.

#include <QList>
#include <QString>
#include <QVariant>

struct sqlite3;

class RawSql
{
public:
    enum Mode
    {
        ReadWrite,
        ReadOnly
    };

    explicit RawSql(const QString& path, Mode mode = ReadWrite);
    ~RawSql();
    RawSql(const RawSql&) = delete;
    RawSql& operator=(const RawSql&) = delete;

    int tryExec(const QString& sql); // SQLITE_OK (0) or the failure's result code
    void exec(const QString& sql);
    // The first column of the first row; an invalid QVariant without a row.
    QVariant scalar(const QString& sql);
    // Every row, its columns as Null (an invalid QVariant), qint64, double or QString.
    QList<QVariantList> rows(const QString& sql);

private:
    QString m_path;
    sqlite3* m_db = nullptr;
};
