#include "platform/FileSystem.h"

#include "app/AppError.h"
#include "platform/Drives.h"

#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace FileSystem {

namespace {

constexpr int DeviceIOError = 57; // "Device I/O error"
constexpr size_t BufferSize = 1 << 16;

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

std::function<void(const QString&)>& readBackHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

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
        throw AppError(ErrNo::PermissionDenied, QStringLiteral("Permission denied: %1").arg(path));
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
    case EIO:
        throw AppError(DeviceIOError, QStringLiteral("Device I/O error: %1").arg(path));
    case ENAMETOOLONG:
        throw AppError(ErrNo::BadFileName, QStringLiteral("Bad file name or number: %1").arg(path));
    default:
        throw AppError(ErrNo::PathFileAccessError,
                       QStringLiteral("Path/File access error: %1 (%2)")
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

// A failure on a drive: a full medium is 61 whatever else; otherwise a medium
// taken out (or a drive gone) is told as such before the system's own reason.
[[noreturn]] void raiseDriveErrno(int err, const Drives::Location& target, const QString& drivePath)
{
    if (err != ENOSPC && err != EDQUOT && err != EROFS && err != EACCES && err != EPERM)
        Drives::CheckReady(target.directory, drivePath);
    raiseDestinationErrno(err, drivePath);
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

using RaiseWrite = std::function<void(int err)>; // must throw

// Reads up to size bytes, fewer only at the end of the file; -1 on failure.
ssize_t readFull(int fd, char* buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, buffer + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

[[noreturn]] void raiseSourceRead(const QString& source)
{
    throw AppError(ErrNo::PathFileAccessError,
                   QStringLiteral("Path/File access error: reading %1").arg(source));
}

void copyBytes(int in, int out, const QString& source, const RaiseWrite& raiseWrite)
{
    std::unique_ptr<char[]> buffer(new char[BufferSize]);
    for (;;) {
        const ssize_t n = readFull(in, buffer.get(), BufferSize);
        if (n < 0)
            raiseSourceRead(source);
        if (n == 0)
            return;
        const char* p = buffer.get();
        ssize_t left = n;
        while (left > 0) {
            const ssize_t w = ::write(out, p, static_cast<size_t>(left));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                raiseWrite(errno);
            }
            p += w;
            left -= w;
        }
        if (n < static_cast<ssize_t>(BufferSize))
            return;
    }
}

int openSource(const QString& source)
{
    const QString path = Drives::IsDrivePath(source) ? Drives::Resolve(source).filePath() : source;
    int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        raiseErrno(errno, source);
    struct stat st = {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw AppError(ErrNo::PathFileAccessError,
                       QStringLiteral("Path/File access error: %1 is a directory").arg(source));
    }
    return fd;
}

// Opening the source itself for writing would empty it before it is read.
void refuseCopyOntoItself(int in, const QString& destinationFile, const QString& destination)
{
    struct stat from = {};
    struct stat to = {};
    if (::fstat(in, &from) == 0 && ::stat(native(destinationFile).constData(), &to) == 0 &&
        from.st_dev == to.st_dev && from.st_ino == to.st_ino)
        throw AppError(
            ErrNo::PathFileAccessError,
            QStringLiteral("Path/File access error: %1 is the file being copied").arg(destination));
}

// The local path of a path or drive path (raising the drive's errors).
QString localPath(const QString& path)
{
    return Drives::IsDrivePath(path) ? Drives::Resolve(path).filePath() : path;
}

// Whether the written file holds exactly the source's bytes, as read from the
// medium rather than from what the system still has in memory.
bool readsBackSame(int in, int directory, const QByteArray& name, const QString& source,
                   const RaiseWrite& raiseRead)
{
    if (::lseek(in, 0, SEEK_SET) != 0)
        raiseSourceRead(source);
    Fd back(::openat(directory, name.constData(), O_RDONLY | O_CLOEXEC));
    if (back.get() < 0) {
        if (errno == ENOENT)
            return false;
        raiseRead(errno);
    }
    ::posix_fadvise(back.get(), 0, 0, POSIX_FADV_DONTNEED);
    std::unique_ptr<char[]> expected(new char[BufferSize]);
    std::unique_ptr<char[]> found(new char[BufferSize]);
    for (;;) {
        const ssize_t n = readFull(in, expected.get(), BufferSize);
        if (n < 0)
            raiseSourceRead(source);
        const ssize_t m = readFull(back.get(), found.get(), BufferSize);
        if (m < 0)
            raiseRead(errno);
        if (n != m || std::memcmp(expected.get(), found.get(), static_cast<size_t>(n)) != 0)
            return false;
        if (n < static_cast<ssize_t>(BufferSize))
            return true;
    }
}

void syncDirectory(int directory, const RaiseWrite& raiseWrite)
{
    // Some file systems cannot flush a directory on its own (EINVAL).
    if (::fsync(directory) != 0 && errno != EINVAL)
        raiseWrite(errno);
}

} // namespace

QString Dir(const QString& path, int attributes)
{
    if (path.isEmpty())
        return QString();
    QString file = path;
    QString name;
    if (Drives::IsDrivePath(path)) {
        try {
            const Drives::Location target = Drives::Resolve(path);
            file = target.filePath();
            name = target.name;
        } catch (const AppError& e) {
            if (e.Number() == ErrNo::BadFileName)
                throw;
            return QString(); // no drive, or no medium in it: nothing is there
        }
    }
    struct stat st = {};
    if (::stat(native(file).constData(), &st) != 0)
        return QString();
    const bool isDir = S_ISDIR(st.st_mode);
    if (isDir && !(attributes & vbDirectory))
        return QString();
    if (name.isEmpty())
        name = QFileInfo(file).fileName();
    return name.isEmpty() ? QStringLiteral(".") : name;
}

void MkDir(const QString& path)
{
    if (::mkdir(native(localPath(path)).constData(), 0777) != 0) {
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
    if (Drives::IsDrivePath(destination)) {
        FileCopyToDrive(source, destination);
        return;
    }
    Fd in(openSource(source));
    refuseCopyOntoItself(in.get(), destination, destination);
    const QByteArray target = native(destination);
    Fd out(::open(target.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (out.get() < 0)
        raiseDestinationErrno(errno, destination);
    try {
        copyBytes(in.get(), out.get(), source,
                  [&](int err) { raiseDestinationErrno(err, destination); });
        if (::close(out.release()) != 0)
            raiseDestinationErrno(errno, destination);
    } catch (...) {
        ::unlink(target.constData());
        throw;
    }
}

void FileCopyNew(const QString& source, const QString& destination)
{
    Fd in(openSource(source));
    const QString local = localPath(destination);
    const QByteArray target = native(local);

    // The copy is written under a private temporary name beside the
    // destination and then linked to its name in one step: the name appears
    // only with the whole file behind it, and never replaces a file that
    // another program made meanwhile (link fails when the name exists).
    const QFileInfo info(local);
    QByteArray temporary = native(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                                  QStringLiteral(".XXXXXX"));
    Fd out(::mkostemp(temporary.data(), O_CLOEXEC));
    if (out.get() < 0)
        raiseDestinationErrno(errno, destination);
    try {
        if (::fchmod(out.get(), S_IRUSR | S_IWUSR) != 0)
            raiseDestinationErrno(errno, destination);
        copyBytes(in.get(), out.get(), source,
                  [&](int err) { raiseDestinationErrno(err, destination); });
        if (::fsync(out.get()) != 0)
            raiseDestinationErrno(errno, destination);
        if (::close(out.release()) != 0)
            raiseDestinationErrno(errno, destination);
        if (::link(temporary.constData(), target.constData()) != 0)
            raiseDestinationErrno(errno, destination);
    } catch (...) {
        ::unlink(temporary.constData());
        throw;
    }
    ::unlink(temporary.constData());
    Fd directory(
        ::open(native(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0)
        syncDirectory(directory.get(), [&](int err) { raiseDestinationErrno(err, destination); });
}

bool FileCopyToDrive(const QString& source, const QString& destination)
{
    // Every check that can fail without writing comes first: the drive, the
    // source, the drive's directory.
    const Drives::Location target = Drives::Resolve(destination);
    const RaiseWrite fail = [&](int err) { raiseDriveErrno(err, target, destination); };
    Fd in(openSource(source));
    Fd directory(::open(native(target.directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() < 0)
        fail(errno);
    refuseCopyOntoItself(in.get(), target.filePath(), destination);

    const QByteArray name = native(target.name);
    Fd out(::openat(directory.get(), name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                    0666));
    if (out.get() < 0)
        fail(errno);
    try {
        copyBytes(in.get(), out.get(), source, fail);
        if (::fsync(out.get()) != 0)
            fail(errno);
        if (::close(out.release()) != 0)
            fail(errno);
        syncDirectory(directory.get(), fail);
        if (readBackHook())
            readBackHook()(target.filePath());
        if (readsBackSame(in.get(), directory.get(), name, source, fail))
            return true;
    } catch (...) {
        ::unlinkat(directory.get(), name.constData(), 0);
        ::fsync(directory.get());
        throw;
    }
    // What is on the medium is not the package: nobody may send it on.
    if (::unlinkat(directory.get(), name.constData(), 0) != 0 && errno != ENOENT)
        fail(errno);
    syncDirectory(directory.get(), fail);
    return false;
}

void Kill(const QString& path)
{
    const QByteArray file = native(localPath(path));
    struct stat st = {};
    if (::stat(file.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        throw AppError(ErrNo::FileNotFound, QStringLiteral("File not found: %1").arg(path));
    if (::unlink(file.constData()) != 0)
        raiseErrno(errno, path);
}

std::int64_t FileLen(const QString& path)
{
    struct stat st = {};
    if (::stat(native(localPath(path)).constData(), &st) != 0)
        raiseErrno(errno, path);
    return static_cast<std::int64_t>(st.st_size);
}

void setReadBackHook(std::function<void(const QString&)> hook)
{
    readBackHook() = std::move(hook);
}

} // namespace FileSystem
