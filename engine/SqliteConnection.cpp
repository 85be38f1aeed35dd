#include "engine/SqliteConnection.h"

#include "engine/DaoErrors.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <sqlite3.h>
#include <sys/stat.h>

Q_LOGGING_CATEGORY(lcEngine, "qtm.engine", QtInfoMsg)

namespace {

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

int bindValue(sqlite3_stmt* stmt, int parameter, const QVariant& value)
{
    if (value.isNull())
        return sqlite3_bind_null(stmt, parameter);
    QByteArray text; // copied by SQLite
    switch (value.typeId()) {
    case QMetaType::QString: {
        const QString& string = *static_cast<const QString*>(value.constData());
        if (string.isEmpty())
            return sqlite3_bind_text(stmt, parameter, "", 0, SQLITE_STATIC);
        return sqlite3_bind_text16(stmt, parameter, string.constData(),
                                   int(string.size() * sizeof(QChar)), SQLITE_STATIC);
    }
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return sqlite3_bind_double(stmt, parameter, double(value.toULongLong()));
        [[fallthrough]];
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::Bool:
        return sqlite3_bind_int64(stmt, parameter, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(stmt, parameter, value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray& bytes = *static_cast<const QByteArray*>(value.constData());
        return sqlite3_bind_blob(stmt, parameter, bytes.isEmpty() ? "" : bytes.constData(),
                                 int(bytes.size()), SQLITE_STATIC);
    }
    case QMetaType::QDateTime: {
        // SQLite's own date text, the fields as held (no zone conversion).
        const QDateTime moment = value.toDateTime();
        if (!moment.isValid())
            return sqlite3_bind_null(stmt, parameter);
        const QDate d = moment.date();
        const QTime t = moment.time();
        char buffer[40];
        text = QByteArray(buffer,
                          snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", d.year(),
                                   d.month(), d.day(), t.hour(), t.minute(), t.second()));
        break;
    }
    case QMetaType::QDate:
        if (!value.toDate().isValid())
            return sqlite3_bind_null(stmt, parameter);
        text = value.toDate().toString(Qt::ISODate).toLatin1();
        break;
    default:
        text = value.toString().toUtf8();
        break;
    }
    return sqlite3_bind_text(stmt, parameter, text.isEmpty() ? "" : text.constData(),
                             int(text.size()), SQLITE_TRANSIENT);
}

} // namespace

QString quoted(const QString& identifier)
{
    QString text = identifier;
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QByteArray ReadOnlyUri(const QString& path, bool unchangeable)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return "file://" + QUrl::toPercentEncoding(absolute, "/") +
           (unchangeable ? "?mode=ro&immutable=1" : "?mode=ro");
}

std::shared_ptr<Connection> Connection::open(const QString& path, Use use)
{
    const QFileInfo info(path);
    if (!info.isFile())
        DaoErrors::fileNotFound(path);
    // SQLite would take an empty file for an empty database.
    if (info.size() == 0)
        DaoErrors::notADatabase(path);

    // Should anything below fail, the handle is closed with the connection.
    auto connection = std::make_shared<Connection>();
    connection->path = path;
    connection->busyMs = busyTimeoutMs;
    // URI file names are asked for, whatever SQLite's build defaults to: the
    // files attached for a set-wise append are named by a URI. Only a name
    // that begins with "file:" is a URI, so the file itself is opened by its
    // absolute path.
    const int flags = (use == Use::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) |
                      SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE | SQLITE_OPEN_URI;
    const int rc = sqlite3_open_v2(QFile::encodeName(info.absoluteFilePath()).constData(),
                                   &connection->db, flags, nullptr);
    if (rc != SQLITE_OK) {
        if (!QFileInfo::exists(path))
            DaoErrors::fileNotFound(path);
        connection->raise(rc);
    }
    sqlite3_extended_result_codes(connection->db, 1);
    sqlite3_busy_timeout(connection->db, busyTimeoutMs);

    // Nothing is read before the first statement: read the schema now so that
    // a file in another format or a locked file fails here.
    connection->exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));

    // In rollback-journal mode a commit ends by deleting the journal, and
    // only EXTRA also flushes the directory then: otherwise a power cut soon
    // after a commit can bring the journal back and roll the commit back.
    // A work file is flushed once by its owner when it is complete, and its
    // journal stays in memory: nobody else opens it, and an unfinished one is
    // thrown away. The settings belong to this connection; the file is not
    // changed by them.
    connection->exec(use == Use::Work
                         ? QStringLiteral("PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY")
                         : QStringLiteral("PRAGMA synchronous=EXTRA"));

    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        connection->device = quint64(st.st_dev);
        connection->inode = quint64(st.st_ino);
    }
    return connection;
}

Connection::~Connection()
{
    close();
}

bool Connection::inTransaction() const
{
    return db && !sqlite3_get_autocommit(db);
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
    for (Statement* statement : std::as_const(statements))
        statement->finalize();
    statements.clear();
    // A transaction still open is rolled back; a failure is logged, as
    // nothing is left to do about it.
    const int rc = sqlite3_close_v2(db);
    if (rc != SQLITE_OK)
        qCWarning(lcEngine, "closing %s: %s", qPrintable(path), sqlite3_errstr(rc));
    db = nullptr;
    attached.clear();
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

void Connection::exec(const QString& sql)
{
    ensureOpen();
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        raise(rc);
}

QString Connection::attachReadOnly(const QString& path)
{
    ensureOpen();
    const auto it = attached.constFind(path);
    if (it != attached.constEnd())
        return it.value();
    QString schema = QStringLiteral("qtm_src1");
    for (int n = 2; attached.values().contains(schema); ++n)
        schema = QStringLiteral("qtm_src%1").arg(n);
    // The URI is percent-encoded: it holds no quote.
    const QByteArray sql = "ATTACH '" + ReadOnlyUri(path) + "' AS " + schema.toUtf8();
    const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        DaoErrors::fromSqlite(rc, QString::fromUtf8(sqlite3_errmsg(db)), path);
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

void Connection::raise(int rc, QString message) const
{
    if (message.isEmpty())
        message = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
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

void Statement::bind(int parameter, const QVariant& value)
{
    sqlite3_stmt* stmt = handle();
    const int rc = bindValue(stmt, parameter, value);
    if (rc != SQLITE_OK)
        m_connection->raise(rc);
}

QVariant Statement::value(int column) const
{
    sqlite3_stmt* stmt = handle();
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT:
        return QVariant(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                              sqlite3_column_bytes(stmt, column)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, column)),
                                   sqlite3_column_bytes(stmt, column)));
    default:
        return QVariant();
    }
}
