/*
 * Gives tests two ways to reach an SQLite file. A Connection object stays open and ends the
 * program on failure. The free functions each open a short-lived Handle for one call, wait up to
 * five seconds for locks and throw std::runtime_error on failure. column() turns one result cell
 * into a QVariant for both, and RestartWithoutUriFileNames resets SQLite's global configuration.
 */
#include "Sql.h"

#include <sqlite3.h>
#include <stdexcept>

namespace Sql {

// Ok, Error and Busy are compared with SQLite's codes directly, so the build fails if their values
// differ.
static_assert(Ok == SQLITE_OK && Error == SQLITE_ERROR && Busy == SQLITE_BUSY);

namespace {

QVariant column(sqlite3_stmt* stmt, int i)
{
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, i));
    // Text and blob cells both come back as a QString decoded from UTF-8, using the byte count so
    // that embedded zero bytes do not cut the value short.
    default:
        return QVariant(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                              sqlite3_column_bytes(stmt, i)));
    }
}

// A one-shot handle: waits for locks, throws on failure.
struct Handle
{
    sqlite3* db = nullptr;
    explicit Handle(const QString& path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK)
            throw std::runtime_error("cannot open " + path.toStdString());
        // When the database is locked, each statement retries for up to 5000 ms before SQLITE_BUSY
        // is returned, so a short lock held elsewhere does not fail the call.
        sqlite3_busy_timeout(db, 5000);
    }
    ~Handle() { sqlite3_close(db); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    sqlite3_stmt* prepare(const QString& sql)
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sqlite3_errmsg(db)) + " in " + sql.toStdString());
        return stmt;
    }
};

} // namespace

Connection::Connection(const QString& path, Mode mode) : m_path(path)
{
    // Only Create adds SQLITE_OPEN_CREATE, so a missing file is made in that mode alone.
    const int flags = mode == ReadOnly ? SQLITE_OPEN_READONLY
                      : mode == Create ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                                       : SQLITE_OPEN_READWRITE;
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr) != SQLITE_OK)
        qFatal("cannot open %s: %s", qPrintable(path), sqlite3_errmsg(m_db));
}

Connection::~Connection()
{
    sqlite3_close_v2(m_db);
}

int Connection::tryExec(const QString& sql)
{
    return sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
}

void Connection::exec(const QString& sql)
{
    if (tryExec(sql) != SQLITE_OK)
        qFatal("%s on %s: %s", qPrintable(sql), qPrintable(m_path), sqlite3_errmsg(m_db));
}

QVariant Connection::scalar(const QString& sql)
{
    const QList<QVariantList> all = rows(sql);
    return all.isEmpty() || all.first().isEmpty() ? QVariant() : all.first().first();
}

QList<QVariantList> Connection::rows(const QString& sql)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        qFatal("%s on %s: %s", qPrintable(sql), qPrintable(m_path), sqlite3_errmsg(m_db));
    QList<QVariantList> result;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QVariantList row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i)
            row << column(stmt, i);
        result << row;
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        qFatal("%s on %s: %s", qPrintable(sql), qPrintable(m_path), sqlite3_errmsg(m_db));
    return result;
}

QString Connection::text(const QString& sql)
{
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr);
    // Unlike rows(), this never ends the program: no row gives the text "<no row>" and a NULL
    // first cell gives "NULL", so a test can print the result whatever it is.
    QString value = QStringLiteral("<no row>");
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        value =
            sqlite3_column_type(stmt, 0) == SQLITE_NULL
                ? QStringLiteral("NULL")
                : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    }
    sqlite3_finalize(stmt);
    return value;
}

void Exec(const QString& path, const QString& sql)
{
    Handle h(path);
    char* error = nullptr;
    if (sqlite3_exec(h.db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string text = error ? error : "error";
        // SQLite allocates the message, so it is freed with sqlite3_free before throwing; without
        // a message the exception says just "error".
        sqlite3_free(error);
        throw std::runtime_error(text + " in " + sql.toStdString());
    }
}

QStringList Rows(const QString& path, const QString& sql)
{
    Handle h(path);
    sqlite3_stmt* stmt = h.prepare(sql);
    QStringList rows;
    // Each row becomes one string of its cells joined by '|', with NULL shown as <null>: a row of
    // 3, NULL and 'x' gives "3|<null>|x".
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        QStringList fields;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const QVariant v = column(stmt, i);
            fields << (v.isValid() ? v.toString() : QStringLiteral("<null>"));
        }
        rows << fields.join(QLatin1Char('|'));
    }
    sqlite3_finalize(stmt);
    return rows;
}

QVariant Scalar(const QString& path, const QString& sql)
{
    Handle h(path);
    sqlite3_stmt* stmt = h.prepare(sql);
    QVariant result;
    // Only the first row is read. No row leaves an invalid QVariant, which toLongLong turns into
    // 0.
    if (sqlite3_step(stmt) == SQLITE_ROW)
        result = column(stmt, 0);
    sqlite3_finalize(stmt);
    return result;
}

qint64 Count(const QString& path, const QString& table)
{
    // table is pasted into the SQL text as it stands, so it must be a plain table name.
    return Scalar(path, QStringLiteral("SELECT count(*) FROM ") + table).toLongLong();
}

int RestartWithoutUriFileNames()
{
    // SQLite's global configuration can only be changed while the library is shut down, so the
    // order shutdown, config, initialize is needed. The first code that is not SQLITE_OK is
    // returned and the later steps are skipped.
    int rc = sqlite3_shutdown();
    if (rc == SQLITE_OK)
        rc = sqlite3_config(SQLITE_CONFIG_URI, 0);
    if (rc == SQLITE_OK)
        rc = sqlite3_initialize();
    return rc;
}

} // namespace Sql
