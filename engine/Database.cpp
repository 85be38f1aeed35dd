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
    m_connection->ensureOpen();
    return std::make_shared<Recordset>(m_connection, table, idColumn, mark);
}

std::shared_ptr<Recordset> Database::OpenTable(const QString& table)
{
    m_connection->ensureOpen();
    return std::make_shared<Recordset>(m_connection, table, QString(), std::nullopt);
}

void Database::BeginTrans()
{
    Connection& c = *m_connection;
    c.ensureOpen();
    if (c.transactionDepth != 0)
        DaoErrors::notSupported();
    c.exec(QStringLiteral("BEGIN"));
    c.transactionDepth = 1;
}

void Database::CommitTrans()
{
    Connection& c = *m_connection;
    c.ensureOpen();
    if (c.transactionDepth == 0)
        DaoErrors::noTransaction();
    // Should the commit fail, SQLite may have rolled the whole transaction
    // back on its own.
    auto afterFailure = qScopeGuard([&c] {
        if (sqlite3_get_autocommit(c.db)) {
            c.transactionDepth = 0;
            c.detachOutsideTransaction();
        }
    });
    c.exec(QStringLiteral("COMMIT"));
    afterFailure.dismiss();
    c.transactionDepth = 0;
    c.detachOutsideTransaction();
}

void Database::Rollback()
{
    Connection& c = *m_connection;
    c.ensureOpen();
    if (c.transactionDepth == 0)
        DaoErrors::noTransaction();
    if (sqlite3_get_autocommit(c.db)) {
        // Already rolled back by SQLite after a failure.
        c.transactionDepth = 0;
        c.detachOutsideTransaction();
        return;
    }
    c.exec(QStringLiteral("ROLLBACK"));
    c.transactionDepth = 0;
    c.detachOutsideTransaction();
}

bool Database::InTransaction() const
{
    return m_connection->isOpen() && m_connection->transactionDepth > 0;
}

bool Database::TryBeginWrite()
{
    Connection& c = *m_connection;
    c.ensureOpen();
    if (c.transactionDepth != 0)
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
    c.transactionDepth = 1;
    return true;
}

bool Database::TryCommit()
{
    Connection& c = *m_connection;
    c.ensureOpen();
    if (c.transactionDepth != 1)
        DaoErrors::noTransaction();
    const int rc = c.execNoWait("COMMIT");
    if ((rc & 0xff) == SQLITE_BUSY && !sqlite3_get_autocommit(c.db))
        return false;
    if (rc != SQLITE_OK) {
        if (sqlite3_get_autocommit(c.db)) {
            c.transactionDepth = 0;
            c.detachOutsideTransaction();
        }
        c.raise(rc);
    }
    c.transactionDepth = 0;
    c.detachOutsideTransaction();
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

Transaction::Transaction(Database& database) : m_database(database)
{
    m_database.BeginTrans();
}

Transaction::~Transaction()
{
    if (!m_open || !m_database.InTransaction())
        return;
    try {
        m_database.Rollback();
    } catch (const AppError& error) {
        qCWarning(lcEngine, "rolling back: %s", qPrintable(error.Description()));
    }
}

void Transaction::Commit()
{
    m_database.CommitTrans();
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
