/*
 * Wraps one SQLite connection and its prepared statements so that every error becomes a
 * std::runtime_error carrying the file's path. A SqliteFile must outlive its Statements: each
 * Statement keeps a reference to it and reports through fail. Bound values are copied by SQLite,
 * and run() resets a statement so it can be bound again for the next row. A transaction still open
 * when the file is destroyed is rolled back, which makes an exception between BEGIN and COMMIT
 * discard that step.
 */
#include "SqliteFile.h"

#include <QFileInfo>
#include <sqlite3.h>
#include <stdexcept>

SqliteFile::SqliteFile(const QString& path, bool create) : m_path(path)
{
    if (create && QFileInfo::exists(path))
        throw std::runtime_error(
            QStringLiteral("%1 exists already; it is left as it is").arg(path).toStdString());
    if (!create && !QFileInfo(path).isFile())
        throw std::runtime_error(QStringLiteral("%1 not found").arg(path).toStdString());
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    // On failure sqlite3_open_v2 may still return a handle. That is why the message is taken from
    // it when present, and why it is closed.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
        sqlite3_close(m_db);
        m_db = nullptr;
        throw std::runtime_error(QStringLiteral("cannot open %1: %2")
                                     .arg(path, QString::fromStdString(message))
                                     .toStdString());
    }
    // A locked file is retried for up to five seconds before a step fails as busy.
    sqlite3_busy_timeout(m_db, 5000);
}

SqliteFile::~SqliteFile()
{
    // A transaction still open here belongs to a failed step: drop it.
    if (m_db && !sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    // sqlite3_close on a null handle does nothing. Statements must already be finalized, so every
    // Statement has to be destroyed before its file.
    sqlite3_close(m_db);
}

void SqliteFile::fail(const char* what) const
{
    throw std::runtime_error(
        QStringLiteral("%1: %2 failed: %3")
            .arg(m_path, QString::fromUtf8(what), QString::fromUtf8(sqlite3_errmsg(m_db)))
            .toStdString());
}

void SqliteFile::exec(const char* sql)
{
    // sqlite3_exec runs every statement in the text in turn, which is how whole schemas pass
    // through one call.
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(sql);
}

std::int64_t SqliteFile::scalar(const char* sql)
{
    Statement statement(*this, sql);
    if (!statement.next() || statement.isNull(0))
        return 0;
    // The value is read as text and parsed, so a non-numeric first column would make std::stoll
    // throw.
    return std::stoll(statement.text(0));
}

SqliteFile::Statement::Statement(SqliteFile& file, const char* sql) : m_file(file)
{
    if (sqlite3_prepare_v2(file.m_db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
        file.fail(sql);
}

SqliteFile::Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

void SqliteFile::Statement::bindNull(int column)
{
    if (sqlite3_bind_null(m_stmt, column) != SQLITE_OK)
        m_file.fail(sqlite3_sql(m_stmt));
}

void SqliteFile::Statement::bindInt(int column, std::int64_t value)
{
    if (sqlite3_bind_int64(m_stmt, column, value) != SQLITE_OK)
        m_file.fail(sqlite3_sql(m_stmt));
}

void SqliteFile::Statement::bindText(int column, const std::string& value)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so value may be destroyed right after the
    // call.
    if (sqlite3_bind_text(m_stmt, column, value.data(), int(value.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK)
        m_file.fail(sqlite3_sql(m_stmt));
}

void SqliteFile::Statement::run()
{
    int rc;
    while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        m_file.fail(sqlite3_sql(m_stmt));
    // Reset and clear make the statement reusable; after clearing, a parameter not bound again is
    // Null instead of the previous row's value.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

bool SqliteFile::Statement::next()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        m_file.fail(sqlite3_sql(m_stmt));
    return false;
}

std::string SqliteFile::Statement::text(int column) const
{
    const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return value ? std::string(value, sqlite3_column_bytes(m_stmt, column)) : std::string();
}

bool SqliteFile::Statement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}
