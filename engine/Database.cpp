#include "engine/DaoEngine.h"

#include "engine/DaoErrors.h"
#include "engine/SqliteConnection.h"

#include <QRegularExpression>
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

void Database::Execute(const QString& sql)
{
    // Jet's "DELETE * FROM t" (or "DELETE t.* FROM t") is SQLite's "DELETE FROM t".
    static const QRegularExpression jetDelete(
        QStringLiteral("(^|;)(\\s*)DELETE\\s+(?:[\\w\\[\\]\"`]+\\.)?\\*\\s+FROM\\b"),
        QRegularExpression::CaseInsensitiveOption);
    QString statement = sql;
    statement.replace(jetDelete, QStringLiteral("\\1\\2DELETE FROM"));
    m_connection->exec(statement);
}

std::shared_ptr<Recordset> Database::OpenRecordset(const QString& sql, int)
{
    m_connection->ensureOpen();
    return std::make_shared<Recordset>(m_connection, sql);
}

void Database::BeginTrans()
{
    Connection& c = *m_connection;
    c.ensureOpen();
    c.exec(c.transactionDepth == 0 ? QStringLiteral("BEGIN")
                                   : QStringLiteral("SAVEPOINT trans%1").arg(c.transactionDepth));
    ++c.transactionDepth;
}

void Database::CommitTrans()
{
    Connection& c = *m_connection;
    c.ensureOpen();
    if (c.transactionDepth == 0)
        DaoErrors::noTransaction();
    const int level = c.transactionDepth - 1;
    // Should the commit fail, SQLite may have rolled the whole transaction
    // back on its own.
    auto afterFailure = qScopeGuard([&c] {
        if (sqlite3_get_autocommit(c.db)) {
            c.transactionDepth = 0;
            c.detachOutsideTransaction();
        }
    });
    c.exec(level == 0 ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE trans%1").arg(level));
    afterFailure.dismiss();
    c.transactionDepth = level;
    c.detachOutsideTransaction();
}

void Database::Rollback()
{
    Connection& c = *m_connection;
    c.ensureOpen();
    if (c.transactionDepth == 0)
        DaoErrors::noTransaction();
    const int level = c.transactionDepth - 1;
    if (sqlite3_get_autocommit(c.db)) {
        // Already rolled back by SQLite after a failure.
        c.transactionDepth = 0;
        c.detachOutsideTransaction();
        return;
    }
    c.exec(level == 0 ? QStringLiteral("ROLLBACK")
                      : QStringLiteral("ROLLBACK TO trans%1; RELEASE trans%1").arg(level));
    c.transactionDepth = level;
    c.detachOutsideTransaction();
}

void Database::Close()
{
    m_connection->close();
}

bool Database::IsOpen() const
{
    return m_connection->isOpen();
}
