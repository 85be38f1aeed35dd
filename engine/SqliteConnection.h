#pragma once

// The open sqlite3 handle shared by a Database and the recordsets opened on
// it, the prepared statements that belong to it, and the translation of
// SQLite's failures into the engine's error numbers.

#include <QHash>
#include <QLoggingCategory>
#include <QSet>
#include <QString>
#include <QVariant>
#include <memory>

// The engine's log: failures of a best-effort close or detach, which are
// not raised.
Q_DECLARE_LOGGING_CATEGORY(lcEngine)

struct sqlite3;
struct sqlite3_stmt;
class Statement;
class MemberKeys;

// An SQL identifier in double quotes, its own double quotes doubled.
QString quoted(const QString& identifier);

// A URI that opens the file at path read-only; an unchangeable one also tells
// SQLite that nobody changes the file, so that it takes no lock, reads no
// journal and creates no file beside it. The path is percent-encoded, so that
// no character of the name ('?', '#', '%') is taken for part of the URI.
QByteArray ReadOnlyUri(const QString& path, bool unchangeable = false);

struct Connection
{
    sqlite3* db = nullptr;
    QString path;
    QSet<Statement*> statements; // every live statement prepared on db
    // Other files attached read-only for a set-wise append, by path. SQLite
    // cannot detach a file read inside a transaction: they stay attached until
    // the transaction ends.
    QHash<QString, QString> attached;
    // The table-valued function qtm_members is defined on this handle; it
    // gives these members while an append runs (see MemberInsert.h).
    bool membersDefined = false;
    const MemberKeys* members = nullptr;
    // The file as it was opened (device and inode), to tell whether another
    // file has taken its name since.
    quint64 device = 0;
    quint64 inode = 0;
    int busyMs = 3000; // this handle's wait for a lock

    // How long a call waits for another program's lock before it fails with 3260.
    static inline int busyTimeoutMs = 3000;

    enum class Use
    {
        Shared,   // read and write, durable commits
        ReadOnly, // nothing is written
        Work      // a file nobody else sees: journal in memory, no flushes
    };

    // Opens an existing file (never creates one) and checks that it is an
    // SQLite database.
    static std::shared_ptr<Connection> open(const QString& path, Use use = Use::Shared);

    ~Connection();

    bool isOpen() const { return db != nullptr; }
    // A transaction is open (SQLite's own state: it may end one on its own
    // after a failure).
    bool inTransaction() const;
    // 3420 when the handle was closed.
    void ensureOpen() const;
    // Finalizes every statement and closes the handle.
    void close();

    // Runs statements (may be several, separated by ';'), passing over any
    // rows they return.
    void exec(const QString& sql);

    // Attaches the file at path read-only (once) and returns its schema name.
    QString attachReadOnly(const QString& path);
    // Detaches every attached file unless a transaction is open.
    void detachOutsideTransaction();

    // Another file has taken the path's name since it was opened (or the
    // name is gone).
    bool replaced() const;

    // Runs one statement without waiting for another program's lock:
    // SQLite's result code.
    int execNoWait(const char* sql);

    // Raises the engine error for a failed SQLite call on this handle, with
    // SQLite's message unless another one is given.
    [[noreturn]] void raise(int rc, QString message = {}) const;
};

// A prepared statement owned by a connection: finalized by its destructor or
// when the connection closes, whichever comes first.
class Statement
{
public:
    Statement(std::shared_ptr<Connection> connection, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // The statement handle; 3420 when the connection was closed.
    sqlite3_stmt* handle() const;
    // Steps once: true on a row, false when done; raises on failure.
    bool step();
    // Ends the current execution (releases its locks) and clears bindings.
    void reset();

    // Binds a value to a parameter (1-based), as DaoEngine.h says values
    // cross. A text is bound without copying: it must live until the
    // statement has run.
    void bind(int parameter, const QVariant& value);
    // The value of a column of the current row.
    QVariant value(int column) const;

private:
    friend struct Connection;
    void finalize();

    std::shared_ptr<Connection> m_connection;
    sqlite3_stmt* m_stmt = nullptr;
};
