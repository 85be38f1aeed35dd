/*
 * Closes owned descriptors and flushes files and directories to the device. A process-wide test
 * hook runs before each flush and can make it fail with a chosen errno. SyncFile and SyncDirectory
 * return an errno, while SyncFileAt and SyncDirectoryOf open the path themselves and raise through
 * FileErrors.
 */
#include "platform/PosixFile.h"

#include "platform/FileErrors.h"
#include "platform/FileSystem.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcPlatform, "qtm.platform")

namespace PosixFile {

namespace {

int flush(int fd, FileSystem::FlushStep step)
{
    if (FlushHook()) {
        if (const int err = FlushHook()(step))
            return err;
    }
    // errno is read right after fsync fails, before anything else can change it.
    return ::fsync(fd) == 0 ? 0 : errno;
}

} // namespace

std::function<int(FileSystem::FlushStep)>& FlushHook()
{
    static std::function<int(FileSystem::FlushStep)> hook;
    return hook;
}

Fd::~Fd()
{
    // A destructor can only log a failed close; the descriptor is gone either way.
    if (m_fd >= 0 && ::close(m_fd) != 0)
        qCWarning(lcPlatform, "closing descriptor %d: %s", m_fd, std::strerror(errno));
}

int SyncFile(int fd)
{
    return flush(fd, FileSystem::FlushStep::File);
}

int SyncDirectory(int fd)
{
    const int err = flush(fd, FileSystem::FlushStep::Directory);
    // Some file systems cannot flush a directory on its own.
    return err == EINVAL ? 0 : err;
}

void SyncFileAt(const QByteArray& path)
{
    const Fd file(::open(path.constData(), O_RDONLY | O_CLOEXEC));
    if (!file.isOpen())
        FileErrors::Raise(errno);
    if (const int err = SyncFile(file.get()))
        FileErrors::Raise(err);
}

void SyncDirectoryOf(const QByteArray& path)
{
    // The directory is the absolute form of the parent: for "data/x.db" it is the absolute path of
    // "data".
    const QByteArray directory =
        QFile::encodeName(QFileInfo(QFile::decodeName(path)).absolutePath());
    const Fd fd(::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isOpen()) {
        qCWarning(lcPlatform, "cannot open %s to flush it: %s", directory.constData(),
                  std::strerror(errno));
        return;
    }
    if (const int err = SyncDirectory(fd.get()))
        FileErrors::Raise(err);
}

} // namespace PosixFile
