/*
 * Opens SQLite files, runs statements on them and turns SQLite failures into the engine's errors
 * through DaoErrors. Connection::open checks the path first. It then opens the handle under a
 * guard that closes it if any error is raised, and reads the schema once so that a bad or locked
 * file fails during open. Each Statement registers itself with its connection, so close can
 * finalize every live statement before closing the handle. After that, calling handle() on such a
 * statement raises objectClosed.
 */
#include "packaging/SqliteConnection.h"

#include "packaging/DaoErrors.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace {

// Owns a handle until it is handed over.
struct HandleGuard
{
    sqlite3* db = nullptr;
    // Once the handle has been handed over, db is null and this close does nothing.
    ~HandleGuard() { sqlite3_close_v2(db); }
};

} // namespace

// A directory or a missing path raises fileNotFound before SQLite is called. No create flag is
// passed, so SQLite never makes a new file.
std::shared_ptr<Connection> Connection::open(const QString& path, bool readOnly)
{
    const QFileInfo info(path);
    if (!info.isFile())
        DaoErrors::fileNotFound(path);
    // SQLite would take an empty file for an empty database.
    if (info.size() == 0)
        DaoErrors::notADatabase(path);

    HandleGuard guard;
    // NOMUTEX turns off SQLite's own locking on this handle, and PRIVATECACHE keeps its cache
    // apart from other connections.
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) |
                      SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &guard.db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open may still return a handle that carries the message. Without a handle, the
        // message comes from the result code alone.
        const QString message = guard.db ? QString::fromUtf8(sqlite3_errmsg(guard.db))
                                         : QString::fromUtf8(sqlite3_errstr(rc));
        // If the file disappeared between the check above and the open, the error is reported as
        // not found instead of as SQLite's error.
        if (!QFileInfo::exists(path))
            DaoErrors::fileNotFound(path);
        DaoErrors::fromSqlite(rc, message, path);
    }
    // Extended result codes are turned on, so DaoErrors::fromSqlite receives the detailed code.
    sqlite3_extended_result_codes(guard.db, 1);
    // The static value is read at each open, so changing it only affects handles opened
    // afterwards.
    sqlite3_busy_timeout(guard.db, busyTimeoutMs);

    // Nothing is read before the first statement: read the schema now so that
    // a file in another format or a locked file fails here.
    sqlite3_stmt* probe = nullptr;
    rc = sqlite3_prepare_v2(guard.db, "SELECT count(*) FROM sqlite_master", -1, &probe, nullptr);
    if (rc == SQLITE_OK) {
        // A returned row means the read worked. SQLITE_ROW is turned into SQLITE_OK so that one
        // test below covers both prepare and step.
        rc = sqlite3_step(probe);
        if (rc == SQLITE_ROW)
            rc = SQLITE_OK;
    }
    // The message is read before finalize, so it still describes the call that failed.
    const QString message = QString::fromUtf8(sqlite3_errmsg(guard.db));
    sqlite3_finalize(probe);
    if (rc != SQLITE_OK)
        DaoErrors::fromSqlite(rc, message, path);

    auto connection = std::make_shared<Connection>();
    connection->db = guard.db;
    connection->path = path;
    // Clearing the guard passes ownership to the connection. Otherwise the guard would close a
    // handle the connection still uses.
    guard.db = nullptr;
    return connection;
}

Connection::~Connection()
{
    close();
}

void Connection::ensureOpen() const
{
    if (!db)
        DaoErrors::objectClosed();
}

void Connection::close()
{
    if (!db)
        return;
    // Finalizing sets each Statement's handle to null, so its destructor later neither finalizes
    // again nor touches this cleared set.
    const QSet<Statement*> live = statements;
    for (Statement* statement : live)
        statement->finalize();
    statements.clear();
    // A transaction still open is rolled back.
    sqlite3_close_v2(db);
    db = nullptr;
    // A closed handle has no transaction, so the depth starts again at zero.
    transactionDepth = 0;
}

void Connection::exec(const QString& sql, bool allowRows)
{
    ensureOpen();
    const QByteArray text = sql.toUtf8();
    const char* tail = text.constData();
    const char* end = tail + text.size();
    while (tail < end) {
        sqlite3_stmt* stmt = nullptr;
        // Compiles the next statement and moves tail past it, so the loop goes through the script
        // one statement at a time.
        int rc = sqlite3_prepare_v2(db, tail, int(end - tail), &stmt, &tail);
        if (rc != SQLITE_OK)
            raise(rc);
        if (!stmt) // only blanks or a comment left
            continue;
        // Unless rows are allowed, a read-only statement that returns columns is refused before it
        // runs. A statement that changes data and returns rows is not read-only, so it still runs.
        if (!allowRows && sqlite3_column_count(stmt) > 0 && sqlite3_stmt_readonly(stmt)) {
            sqlite3_finalize(stmt);
            DaoErrors::selectInExecute();
        }
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        // Statements before the failing one have already run, and this method does not undo them.
        if (rc != SQLITE_DONE) {
            const QString message = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_finalize(stmt);
            raise(rc, message);
        }
        sqlite3_finalize(stmt);
    }
}

// The message comes from the handle when it is open, and otherwise from the result code alone.
void Connection::raise(int rc) const
{
    raise(rc, db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc)));
}

void Connection::raise(int rc, const QString& message) const
{
    DaoErrors::fromSqlite(rc, message, path);
}

Statement::Statement(std::shared_ptr<Connection> connection, const QString& sql)
    : m_connection(std::move(connection))
{
    m_connection->ensureOpen();
    const QByteArray text = sql.toUtf8();
    // Only the first statement of sql is compiled. The persistent flag tells SQLite the statement
    // will be kept and run many times.
    const int rc = sqlite3_prepare_v3(m_connection->db, text.constData(), int(text.size()),
                                      SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(m_connection->db));
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        m_connection->raise(rc, message);
    }
    // The statement registers only after a successful prepare, so a failed one never appears in
    // the set.
    m_connection->statements.insert(this);
}

Statement::~Statement()
{
    // A statement that Connection::close already finalized is skipped here, because close has
    // cleared the set.
    if (m_stmt) {
        finalize();
        m_connection->statements.remove(this);
    }
}

void Statement::finalize()
{
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
}

sqlite3_stmt* Statement::handle() const
{
    if (!m_stmt)
        DaoErrors::objectClosed();
    return m_stmt;
}

bool Statement::step()
{
    // handle() raises objectClosed once the connection has finalized this statement.
    const int rc = sqlite3_step(handle());
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const QString message = QString::fromUtf8(sqlite3_errmsg(m_connection->db));
    // The statement is reset before raising, so it can be stepped again from the start.
    sqlite3_reset(m_stmt);
    m_connection->raise(rc, message);
}

void Statement::reset()
{
    // Only the current execution is ended here; a finalized statement is left alone.
    if (m_stmt)
        sqlite3_reset(m_stmt);
}
