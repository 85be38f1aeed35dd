#include "platform/FileReplace.h"

#include "runtime/AppError.h"
#include "platform/FileSystem.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void syncDirectoryOf(const QString& path)
{
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void syncFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

[[noreturn]] void raiseRename(int err)
{
    if (err == EACCES || err == EPERM || err == EROFS)
        throw AppError(ErrNo::PermissionDenied, QStringLiteral("Permission denied"));
    throw AppError(ErrNo::PathFileAccessError, QStringLiteral("Path/File access error"));
}

} // namespace

void ReplaceFile(const QString& replacement, const QString& target)
{
    const QByteArray from = QFile::encodeName(replacement);
    const QByteArray to = QFile::encodeName(target);

    struct stat old
    {
    };
    if (::stat(to.constData(), &old) == 0)
        ::chmod(from.constData(), old.st_mode & 07777);
    syncFile(replacement);

    if (::rename(from.constData(), to.constData()) == 0) {
        syncDirectoryOf(target);
        return;
    }
    if (errno != EXDEV)
        raiseRename(errno);

    // Another file system: copy beside the target first, then rename there.
    const QString sibling = target + QStringLiteral(".new");
    ::unlink(QFile::encodeName(sibling).constData());
    FileSystem::FileCopyNew(replacement, sibling);
    if (::stat(to.constData(), &old) == 0)
        ::chmod(QFile::encodeName(sibling).constData(), old.st_mode & 07777);
    if (::rename(QFile::encodeName(sibling).constData(), to.constData()) != 0) {
        const int err = errno;
        ::unlink(QFile::encodeName(sibling).constData());
        raiseRename(err);
    }
    syncDirectoryOf(target);
    ::unlink(from.constData());
}
