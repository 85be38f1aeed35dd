#include "engine/SqliteConnection.h"

#include "engine/DaoErrors.h"
#include "engine/MemberInsert.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QUrl>
#include <sqlite3.h>
#include <sys/stat.h>

Q_LOGGING_CATEGORY(lcEngine, "qtm.engine", QtInfoMsg)

namespace {

// Closes a handle; a failure is logged, as nothing is left to do about it.
void closeHandle(sqlite3* db, const QString& path)
{
    const int rc = sqlite3_close_v2(db);
    if (rc != SQLITE_OK)
        qCWarning(lcEngine, "closing %s: %s", qPrintable(path), sqlite3_errstr(rc));
}

// Code elsewhere in the process can leave the upper halves of the AVX
// registers in use (it was seen once the window had been drawn). Until they
// are cleared, SSE instructions pay for merging them: SQLite's number
// parsing and its copies of rows then took half as long again. Clearing them
// costs one instruction, so it is done before every step.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("avx"))) void zeroUpperHalves()
{
    __builtin_ia32_vzeroupper();
}

void clearVectorUpperState()
{
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx)
        zeroUpperHalves();
}
#else
void clearVectorUpperState() {}
#endif

} // namespace

QString quoted(const QString& identifier)
{
    QString text = identifier;
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

std::shared_ptr<Connection> Connection::open(const QString& path, Use use)
{
    const bool readOnly = use == Use::ReadOnly;
    const QFileInfo info(path);
    if (!info.isFile())
        DaoErrors::fileNotFound(path);
    // SQLite would take an empty file for an empty database.
    if (info.size() == 0)
        DaoErrors::notADatabase(path);

    sqlite3* db = nullptr;
    // The handle is closed again unless it is handed over.
    auto closeOnFailure = qScopeGuard([&db, &path] { closeHandle(db, path); });
    // URI file names are asked for, whatever SQLite's build defaults to: the
    // files attached for a set-wise append are named by a URI. Only a name
    // that begins with "file:" is a URI, so the file itself is opened by its
    // absolute path.
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) |
                      SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE | SQLITE_OPEN_URI;
    int rc = sqlite3_open_v2(QFile::encodeName(info.absoluteFilePath()).constData(), &db, flags,
                             nullptr);
    if (rc != SQLITE_OK) {
        const QString message =
            db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        if (!QFileInfo::exists(path))
            DaoErrors::fileNotFound(path);
        DaoErrors::fromSqlite(rc, message, path);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, busyTimeoutMs);

    // Nothing is read before the first statement: read the schema now so that
    // a file in another format or a locked file fails here.
    sqlite3_stmt* probe = nullptr;
    rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &probe, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(probe);
        if (rc == SQLITE_ROW)
            rc = SQLITE_OK;
    }
    const QString message = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(probe);
    if (rc != SQLITE_OK)
        DaoErrors::fromSqlite(rc, message, path);

    // In rollback-journal mode a commit ends by deleting the journal, and
    // only EXTRA also flushes the directory then: otherwise a power cut soon
    // after a commit can bring the journal back and roll the commit back.
    // A work file is flushed once by its owner when it is complete, and its
    // journal stays in memory: nobody else opens it, and an unfinished one is
    // thrown away. The settings belong to this connection; the file is not
    // changed by them.
    rc = sqlite3_exec(db,
                      use == Use::Work ? "PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY"
                                       : "PRAGMA synchronous=EXTRA",
                      nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        DaoErrors::fromSqlite(rc, QString::fromUtf8(sqlite3_errmsg(db)), path);

    auto connection = std::make_shared<Connection>();
    connection->db = db;
    connection->path = path;
    connection->busyMs = busyTimeoutMs;
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        connection->device = quint64(st.st_dev);
        connection->inode = quint64(st.st_ino);
    }
    closeOnFailure.dismiss();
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
    const QSet<Statement*> live = statements;
    for (Statement* statement : live)
        statement->finalize();
    statements.clear();
    // A transaction still open is rolled back.
    closeHandle(db, path);
    db = nullptr;
    transactionDepth = 0;
    attached.clear();
    memberTable.reset();
}

bool Connection::replaced() const
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return true;
    return quint64(st.st_dev) != device || quint64(st.st_ino) != inode;
}

int Connection::execNoWait(const char* sql)
{
    ensureOpen();
    sqlite3_busy_timeout(db, 0);
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(db, busyMs);
    return rc;
}

void Connection::exec(const QString& sql, bool allowRows)
{
    ensureOpen();
    const QByteArray text = sql.toUtf8();
    const char* tail = text.constData();
    const char* end = tail + text.size();
    while (tail < end) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, tail, int(end - tail), &stmt, &tail);
        if (rc != SQLITE_OK)
            raise(rc);
        if (!stmt) // only blanks or a comment left
            continue;
        if (!allowRows && sqlite3_column_count(stmt) > 0 && sqlite3_stmt_readonly(stmt)) {
            sqlite3_finalize(stmt);
            DaoErrors::selectInExecute();
        }
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) {
            const QString message = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_finalize(stmt);
            raise(rc, message);
        }
        sqlite3_finalize(stmt);
    }
}

QString Connection::attachReadOnly(const QString& path)
{
    ensureOpen();
    const auto it = attached.constFind(path);
    if (it != attached.constEnd())
        return it.value();
    // A URI opens the file read-only; its path is percent-encoded, so that no
    // character of the name ('?', '#', '%') is taken for part of the URI.
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QByteArray uri = "file://" + QUrl::toPercentEncoding(absolute, "/") + "?mode=ro";
    QString schema = QStringLiteral("qtm_src1");
    for (int n = 2; attached.values().contains(schema); ++n)
        schema = QStringLiteral("qtm_src%1").arg(n);
    sqlite3_stmt* stmt = nullptr;
    const QByteArray sql = QStringLiteral("ATTACH ?1 AS %1").arg(schema).toUtf8();
    int rc = sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, uri.constData(), int(uri.size()), SQLITE_TRANSIENT);
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            rc = SQLITE_OK;
    }
    const QString message = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_OK)
        DaoErrors::fromSqlite(rc, message, path);
    attached.insert(path, schema);
    return schema;
}

void Connection::detachOutsideTransaction()
{
    if (!db || !sqlite3_get_autocommit(db))
        return;
    for (auto it = attached.begin(); it != attached.end();) {
        const QByteArray sql = QStringLiteral("DETACH %1").arg(it.value()).toUtf8();
        const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            it = attached.erase(it);
        } else {
            // Still read by a statement: tried again after the next append.
            qCDebug(lcEngine, "%s on %s: %s", sql.constData(), qPrintable(path),
                    sqlite3_errstr(rc));
            ++it;
        }
    }
}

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
    const int rc = sqlite3_prepare_v3(m_connection->db, text.constData(), int(text.size()),
                                      SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(m_connection->db));
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        m_connection->raise(rc, message);
    }
    m_connection->statements.insert(this);
}

Statement::~Statement()
{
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
    sqlite3_stmt* stmt = handle();
    clearVectorUpperState();
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const QString message = QString::fromUtf8(sqlite3_errmsg(m_connection->db));
    sqlite3_reset(m_stmt);
    m_connection->raise(rc, message);
}

void Statement::reset()
{
    if (m_stmt)
        sqlite3_reset(m_stmt);
}
