/*
 * Wraps one SQLite connection, opened read-write or read-only and never creating the file, so
 * tests can query or change a database directly. Every failure except in tryExec ends the test
 * program through qFatal with SQLite's message.
 */
#include "RawSql.h"

#include <sqlite3.h>

RawSql::RawSql(const QString& path, Mode mode) : m_path(path)
{
    const int flags = mode == ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    // Without SQLITE_OPEN_CREATE, a missing file fails here. sqlite3_open_v2 still fills m_db on
    // most failures, so its error message can be read.
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr) != SQLITE_OK)
        qFatal("cannot open %s: %s", qPrintable(path), sqlite3_errmsg(m_db));
}

RawSql::~RawSql()
{
    // close_v2 defers the close while statements are still open; rows() finalizes its own
    // statement before returning.
    sqlite3_close_v2(m_db);
}

int RawSql::tryExec(const QString& sql)
{
    return sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
}

void RawSql::exec(const QString& sql)
{
    if (tryExec(sql) != SQLITE_OK)
        qFatal("%s on %s: %s", qPrintable(sql), qPrintable(m_path), sqlite3_errmsg(m_db));
}

QVariant RawSql::scalar(const QString& sql)
{
    const QList<QVariantList> all = rows(sql);
    // An empty result, a row with no columns and a NULL first cell all give an invalid QVariant,
    // so the three cannot be told apart.
    return all.isEmpty() || all.first().isEmpty() ? QVariant() : all.first().first();
}

QList<QVariantList> RawSql::rows(const QString& sql)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        qFatal("%s on %s: %s", qPrintable(sql), qPrintable(m_path), sqlite3_errmsg(m_db));
    QList<QVariantList> result;
    int rc = SQLITE_ROW;
    // rc keeps the code that ended the loop. Only SQLITE_DONE means every row was read; any other
    // code is fatal after the statement is finalized.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QVariantList row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_NULL:
                row << QVariant();
                break;
            case SQLITE_INTEGER:
                row << QVariant(qint64(sqlite3_column_int64(stmt, i)));
                break;
            case SQLITE_FLOAT:
                row << QVariant(sqlite3_column_double(stmt, i));
                break;
            // Text and blob cells both land here and are decoded from UTF-8 using their byte
            // length.
            default:
                row << QVariant(
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                                      sqlite3_column_bytes(stmt, i)));
            }
        }
        result << row;
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        qFatal("%s on %s: %s", qPrintable(sql), qPrintable(m_path), sqlite3_errmsg(m_db));
    return result;
}
