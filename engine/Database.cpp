#include "engine/DaoEngine.h"

#include "engine/DaoErrors.h"
#include "engine/SqliteConnection.h"
#include "runtime/AppError.h"

#include <QScopeGuard>
#include <sqlite3.h>

Database::Database(std::shared_ptr<Connection> connection) : m_connection(std::move(connection)) {}

// Closing is explicit: recordsets opened on the database keep the file open
// until they go away.
Database::~Database() = default;

QString Database::Name() const
{
    return m_connection->path;
}

std::shared_ptr<Recordset> Database::OpenRowsAbove(const QString& table, const QString& idColumn,
                                                   std::optional<qint64> mark)
{
    return std::make_shared<Recordset>(m_connection, table, idColumn, mark);
}

std::shared_ptr<Recordset> Database::OpenTable(const QString& table)
{
    return std::make_shared<Recordset>(m_connection, table, QString(), std::nullopt);
}

namespace {

// Ends the open transaction with COMMIT or ROLLBACK. Should that fail, SQLite
// may have rolled the whole transaction back on its own; once it is over, the
// files attached for it are let go.
void EndTransaction(Connection& c, const QString& sql)
{
    c.ensureOpen();
    if (!c.inTransaction())
        DaoErrors::noTransaction();
    const auto detach = qScopeGuard([&c] { c.detachOutsideTransaction(); });
    c.exec(sql);
}

} // namespace

void Database::Rollback()
{
    EndTransaction(*m_connection, QStringLiteral("ROLLBACK"));
}

bool Database::InTransaction() const
{
    return m_connection->inTransaction();
}

bool Database::TryBeginWrite()
{
    Connection& c = *m_connection;
    c.ensureOpen();
    if (c.inTransaction())
        DaoErrors::notSupported();
    const int rc = c.execNoWait("BEGIN IMMEDIATE");
    if ((rc & 0xff) == SQLITE_BUSY)
        return false;
    if (rc != SQLITE_OK)
        c.raise(rc);
    // The lock is on the file that was opened: is it still the one under the
    // name?
    if (c.replaced()) {
        c.execNoWait("ROLLBACK");
        DaoErrors::fileReplaced(c.path);
    }
    return true;
}

bool Database::TryCommit()
{
    Connection& c = *m_connection;
    c.ensureOpen();
    if (!c.inTransaction())
        DaoErrors::noTransaction();
    const int rc = c.execNoWait("COMMIT");
    if ((rc & 0xff) == SQLITE_BUSY && c.inTransaction())
        return false;
    const auto detach = qScopeGuard([&c] { c.detachOutsideTransaction(); });
    if (rc != SQLITE_OK)
        c.raise(rc);
    return true;
}

bool Database::HasRows(const QString& table)
{
    Statement any(m_connection, QStringLiteral("SELECT 1 FROM main.%1 LIMIT 1").arg(quoted(table)));
    const bool found = any.step();
    any.reset();
    return found;
}

void Database::EmptyTable(const QString& table)
{
    m_connection->exec(QStringLiteral("DELETE FROM main.%1").arg(quoted(table)));
}

Transaction::Transaction(Database& database) : m_connection(database.m_connection)
{
    m_connection->ensureOpen();
    if (m_connection->inTransaction())
        DaoErrors::notSupported();
    m_connection->exec(QStringLiteral("BEGIN"));
}

Transaction::~Transaction()
{
    if (!m_open || !m_connection->inTransaction())
        return;
    try {
        EndTransaction(*m_connection, QStringLiteral("ROLLBACK"));
    } catch (const AppError& error) {
        qCWarning(lcEngine, "rolling back: %s", qPrintable(error.Description()));
    }
}

void Transaction::Commit()
{
    EndTransaction(*m_connection, QStringLiteral("COMMIT"));
    m_open = false;
}

void Database::Close()
{
    m_connection->close();
}

bool Database::IsOpen() const
{
    return m_connection->isOpen();
}
