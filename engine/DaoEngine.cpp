#include "engine/DaoEngine.h"

#include "engine/DaoErrors.h"
#include "engine/SqliteConnection.h"
#include "platform/FileErrors.h"
#include "platform/PosixFile.h"
#include "runtime/AppError.h"

#include <QFile>
#include <QScopeGuard>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

void Dao::SetLockWait(int milliseconds)
{
    Connection::busyTimeoutMs = milliseconds;
}

std::shared_ptr<Database> Workspace::OpenDatabase(const QString& path)
{
    return std::make_shared<Database>(Connection::open(path));
}

std::shared_ptr<Database> Workspace::OpenWorkDatabase(const QString& path)
{
    return std::make_shared<Database>(Connection::open(path, Connection::Use::Work));
}

Workspace& DBEngine::Workspaces(int index)
{
    if (index != 0)
        DaoErrors::itemNotFound(QString::number(index));
    return m_workspace;
}

void DBEngine::CompactDatabase(const QString& source, const QString& destination)
{
    // Read only: the source is not written to, not even by a checkpoint.
    const std::shared_ptr<Connection> from = Connection::open(source, Connection::Use::ReadOnly);

    // The destination is created empty, owner only, and must not exist yet.
    const QByteArray target = QFile::encodeName(destination);
    PosixFile::Fd created(
        ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!created.isOpen()) {
        if (errno == EEXIST)
            DaoErrors::alreadyExists(destination);
        const int error = errno;
        throw AppError(FileErrors::DestinationNumberOf(error),
                       QStringLiteral("Could not create '%1': %2")
                           .arg(destination, QString::fromLocal8Bit(std::strerror(error))));
    }
    if (::close(created.release()) != 0)
        FileErrors::RaiseDestination(errno);

    // A copy that is not complete is taken away again.
    auto removeOnFailure = qScopeGuard([&destination] {
        if (!QFile::remove(destination))
            qCWarning(lcEngine, "cannot remove the unfinished copy %s", qPrintable(destination));
    });
    {
        // Nothing is flushed while the copy is made: it is flushed once, below.
        from->exec(QStringLiteral("PRAGMA synchronous=OFF"));
        Statement vacuum(from, QStringLiteral("VACUUM INTO ?"));
        sqlite3_bind_text(vacuum.handle(), 1, target.constData(), int(target.size()),
                          SQLITE_TRANSIENT);
        vacuum.step();
        vacuum.reset();
        from->close();

        // The copy is ours: make it a rollback-journal database whatever the
        // source used (nothing changes when it is one already).
        const std::shared_ptr<Connection> to = Connection::open(destination);
        to->exec(QStringLiteral("PRAGMA synchronous=OFF; PRAGMA journal_mode=DELETE"));
        to->close();

        // On the device before anyone relies on it.
        PosixFile::SyncFileAt(target);
    }
    removeOnFailure.dismiss();
}
