#include "engine/DaoEngine.h"

#include "engine/DaoErrors.h"
#include "engine/SqliteConnection.h"
#include "runtime/AppError.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

bool Dao::IsNull(const QVariant& value)
{
    return !value.isValid() || value.isNull();
}

void Dao::SetLockWait(int milliseconds)
{
    Connection::busyTimeoutMs = milliseconds;
}

std::shared_ptr<Database> Workspace::OpenDatabase(const QString& path)
{
    return std::make_shared<Database>(Connection::open(path));
}

Workspace& DBEngine::Workspaces(int index)
{
    if (index != 0)
        DaoErrors::itemNotFound(QString::number(index));
    return m_workspace;
}

void DBEngine::CompactDatabase(const QString& source, const QString& destination, int)
{
    // Read only: the source is not written to, not even by a checkpoint.
    const std::shared_ptr<Connection> from = Connection::open(source, true);

    // The destination is created empty, owner only, and must not exist yet.
    const QByteArray target = QFile::encodeName(destination);
    const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            DaoErrors::alreadyExists(destination);
        const int error = errno;
        const int number = error == ENOENT || error == ENOTDIR ? ErrNo::PathNotFound
                           : error == EACCES || error == EPERM ? ErrNo::PermissionDenied
                                                               : ErrNo::PathFileAccessError;
        throw AppError(number, QStringLiteral("Could not create '%1': %2")
                                   .arg(destination, QString::fromLocal8Bit(strerror(error))));
    }
    ::close(fd);

    try {
        Statement vacuum(from, QStringLiteral("VACUUM INTO ?"));
        sqlite3_bind_text(vacuum.handle(), 1, target.constData(), int(target.size()),
                          SQLITE_TRANSIENT);
        vacuum.step();
        vacuum.reset();
        from->close();

        // The copy is ours: make it a rollback-journal database whatever the
        // source used.
        const std::shared_ptr<Connection> to = Connection::open(destination);
        to->exec(QStringLiteral("PRAGMA journal_mode=DELETE"), true);
        to->close();

        const int out = ::open(target.constData(), O_RDWR | O_CLOEXEC);
        if (out >= 0) {
            ::fsync(out);
            ::close(out);
        }
    } catch (...) {
        QFile::remove(destination);
        throw;
    }
}
