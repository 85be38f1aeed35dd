#include "platform/SiteLockFile.h"

#include "runtime/AppError.h"
#include "runtime/ErrNo.h"

#include <QByteArray>
#include <QFile>
#include <QSysInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace SiteLockFile {

Lock::~Lock()
{
    if (m_fd >= 0)
        ::close(m_fd); // the last descriptor of the description: the lock goes
}

std::unique_ptr<Lock> TryHold(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        throw AppError(ErrNo::PathFileAccessError,
                       QStringLiteral("Could not open the lock file '%1': %2")
                           .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    struct flock whole;
    std::memset(&whole, 0, sizeof whole);
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET; // start 0, length 0: the whole file, however long
    if (::fcntl(fd, F_OFD_SETLK, &whole) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EAGAIN || err == EACCES)
            return nullptr;
        throw AppError(ErrNo::PathFileAccessError,
                       QStringLiteral("Could not lock the lock file '%1': %2")
                           .arg(path, QString::fromLocal8Bit(std::strerror(err))));
    }
    // Only for a person who looks: who holds it. Nothing reads it back.
    const QByteArray holder =
        QByteArray::number(qint64(::getpid())) + ' ' + QSysInfo::machineHostName().toUtf8() + '\n';
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, holder.constData(), holder.size(), 0) < 0) {
        // The lock is held all the same; the note is a courtesy.
    }
    return std::unique_ptr<Lock>(new Lock(fd, path));
}

} // namespace SiteLockFile
