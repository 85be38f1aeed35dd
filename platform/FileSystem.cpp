#include "platform/FileSystem.h"

#include "app/AppError.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileSystem {

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// The run-time library's number and text for a failed system call.
[[noreturn]] void raiseErrno(int err, const QString& path)
{
    switch (err) {
    case ENOENT:
        throw AppError(ErrNo::FileNotFound, QStringLiteral("File not found: %1").arg(path));
    case ENOTDIR:
        throw AppError(ErrNo::PathNotFound, QStringLiteral("Path not found: %1").arg(path));
    case EACCES:
    case EPERM:
    case EROFS:
        throw AppError(ErrNo::PermissionDenied,
                       QStringLiteral("Permission denied: %1").arg(path));
    case ENOSPC:
    case EDQUOT:
        throw AppError(ErrNo::DiskFull, QStringLiteral("Disk full: %1").arg(path));
    case EEXIST:
        throw AppError(ErrNo::FileAlreadyExists,
                       QStringLiteral("File already exists: %1").arg(path));
    case ENXIO:
    case ENODEV:
        throw AppError(ErrNo::DeviceUnavailable,
                       QStringLiteral("Device unavailable: %1").arg(path));
    case ENAMETOOLONG:
        throw AppError(ErrNo::BadFileName,
                       QStringLiteral("Bad file name or number: %1").arg(path));
    default:
        throw AppError(ErrNo::PathFileAccessError, QStringLiteral("Path/File access error: %1 (%2)")
                                                       .arg(path, QString::fromLocal8Bit(std::strerror(err))));
    }
}

// ENOENT on the destination side means its directory is missing.
[[noreturn]] void raiseDestinationErrno(int err, const QString& path)
{
    if (err == ENOENT)
        throw AppError(ErrNo::PathNotFound, QStringLiteral("Path not found: %1").arg(path));
    raiseErrno(err, path);
}

class Fd
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    int release()
    {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

void copyBytes(int in, int out, const QString& destination)
{
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw AppError(ErrNo::PathFileAccessError,
                           QStringLiteral("Path/File access error: reading for %1").arg(destination));
        }
        if (n == 0)
            return;
        char* p = buffer;
        while (n > 0) {
            ssize_t w = ::write(out, p, static_cast<size_t>(n));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                raiseDestinationErrno(errno, destination);
            }
            p += w;
            n -= w;
        }
    }
}

int openSource(const QString& source)
{
    int fd = ::open(native(source).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        raiseErrno(errno, source);
    struct stat st{};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw AppError(ErrNo::PathFileAccessError,
                       QStringLiteral("Path/File access error: %1 is a directory").arg(source));
    }
    return fd;
}

} // namespace

QString Dir(const QString& path, int attributes)
{
    if (path.isEmpty())
        return QString();
    struct stat st{};
    if (::stat(native(path).constData(), &st) != 0)
        return QString();
    const bool isDir = S_ISDIR(st.st_mode);
    if (isDir && !(attributes & vbDirectory))
        return QString();
    QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? QStringLiteral(".") : name;
}

void MkDir(const QString& path)
{
    if (::mkdir(native(path).constData(), 0777) != 0) {
        const int err = errno;
        if (err == ENOENT)
            throw AppError(ErrNo::PathNotFound, QStringLiteral("Path not found: %1").arg(path));
        if (err == EEXIST)
            throw AppError(ErrNo::PathFileAccessError,
                           QStringLiteral("Path/File access error: %1 exists").arg(path));
        raiseErrno(err, path);
    }
}

void FileCopy(const QString& source, const QString& destination)
{
    Fd in(openSource(source));
    Fd out(::open(native(destination).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (out.get() < 0)
        raiseDestinationErrno(errno, destination);
    copyBytes(in.get(), out.get(), destination);
    if (::close(out.release()) != 0)
        raiseDestinationErrno(errno, destination);
}

void FileCopyNew(const QString& source, const QString& destination)
{
    Fd in(openSource(source));
    Fd out(::open(native(destination).constData(),
                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (out.get() < 0)
        raiseDestinationErrno(errno, destination);
    try {
        copyBytes(in.get(), out.get(), destination);
        if (::fsync(out.get()) != 0)
            raiseDestinationErrno(errno, destination);
        if (::close(out.release()) != 0)
            raiseDestinationErrno(errno, destination);
    } catch (...) {
        ::unlink(native(destination).constData());
        throw;
    }
}

void Kill(const QString& path)
{
    struct stat st{};
    if (::stat(native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode))
        throw AppError(ErrNo::FileNotFound, QStringLiteral("File not found: %1").arg(path));
    if (::unlink(native(path).constData()) != 0)
        raiseErrno(errno, path);
}

std::int64_t FileLen(const QString& path)
{
    struct stat st{};
    if (::stat(native(path).constData(), &st) != 0)
        raiseErrno(errno, path);
    return static_cast<std::int64_t>(st.st_size);
}

} // namespace FileSystem
