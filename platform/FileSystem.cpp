#include "platform/FileSystem.h"

#include "platform/Drives.h"
#include "platform/FileErrors.h"
#include "platform/PosixFile.h"
#include "runtime/AppError.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <cctype>
#include <cerrno>
#include <cstdio> // renameat2
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace FileSystem {

namespace {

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

std::function<int(PublishStep)>& publishHook()
{
    static std::function<int(PublishStep)> hook;
    return hook;
}

using PosixFile::Fd;

[[noreturn]] void raise(int number)
{
    throw AppError::FromNumber(number);
}

// A failure on a drive: a full medium is 61 whatever else; otherwise a medium
// taken out (or a drive gone) is told as such before the system's own reason.
[[noreturn]] void raiseDriveErrno(int err, const QString& directory)
{
    if (err != ENOSPC && err != EDQUOT && err != EROFS && err != EACCES && err != EPERM)
        Drives::CheckReady(directory);
    FileErrors::RaiseDestination(err);
}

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

[[noreturn]] void raiseSourceRead()
{
    raise(ErrNo::PathFileAccessError);
}

void copyBytes(int in, int out, const RaiseWrite& raiseWrite)
{
    std::unique_ptr<char[]> buffer(new char[BufferSize]);
    for (;;) {
        const ssize_t n = readFull(in, buffer.get(), BufferSize);
        if (n < 0)
            raiseSourceRead();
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

// Copies in to out, flushes out to its device and closes it.
void copyAndFlush(int in, Fd& out, const RaiseWrite& raiseWrite)
{
    copyBytes(in, out.get(), raiseWrite);
    if (const int err = PosixFile::SyncFile(out.get()))
        raiseWrite(err);
    if (::close(out.release()) != 0)
        raiseWrite(errno);
}

int openSource(const QString& source)
{
    const QString path = Drives::IsDrivePath(source) ? Drives::Resolve(source).filePath() : source;
    int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        FileErrors::Raise(errno);
    struct stat st = {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        raise(ErrNo::PathFileAccessError);
    }
    return fd;
}

// Opening the source itself for writing would empty it before it is read.
// name is looked up in directory (a descriptor, or AT_FDCWD for a path) with
// lookupFlags as fstatat takes them.
void refuseCopyOntoItself(int in, int directory, const char* name, int lookupFlags)
{
    struct stat from = {};
    struct stat to = {};
    if (::fstat(in, &from) == 0 && ::fstatat(directory, name, &to, lookupFlags) == 0 &&
        from.st_dev == to.st_dev && from.st_ino == to.st_ino)
        raise(ErrNo::PathFileAccessError);
}

// The local path of a path or drive path (raising the drive's errors).
QString localPath(const QString& path)
{
    return Drives::IsDrivePath(path) ? Drives::Resolve(path).filePath() : path;
}

// Whether the written file holds exactly the source's bytes, as read from the
// medium rather than from what the system still has in memory.
bool readsBackSame(int in, int directory, const QByteArray& name, const RaiseWrite& raiseRead)
{
    if (::lseek(in, 0, SEEK_SET) != 0)
        raiseSourceRead();
    Fd back(::openat(directory, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (back.get() < 0) {
        if (errno == ENOENT || errno == ELOOP)
            return false;
        raiseRead(errno);
    }
    ::posix_fadvise(back.get(), 0, 0, POSIX_FADV_DONTNEED);
    std::unique_ptr<char[]> expected(new char[BufferSize]);
    std::unique_ptr<char[]> found(new char[BufferSize]);
    for (;;) {
        const ssize_t n = readFull(in, expected.get(), BufferSize);
        if (n < 0)
            raiseSourceRead();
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
    if (const int err = PosixFile::SyncDirectory(directory))
        raiseWrite(err);
}

// Removes a file whose removal is not part of the outcome (a temporary that
// has been published); a failure is logged.
void removeLeftover(const QByteArray& path)
{
    if (::unlink(path.constData()) != 0 && errno != ENOENT)
        qCWarning(lcPlatform, "cannot remove %s: %s", path.constData(), std::strerror(errno));
}

// Runs one step of publishing a copy (or the test's stand-in for it): 0 when
// it succeeded, else the system's error number.
int publishStep(PublishStep step, const std::function<int()>& call)
{
    if (publishHook()) {
        if (const int err = publishHook()(step))
            return err;
    }
    return call() == 0 ? 0 : errno;
}

// Writes a new file at target (which must not exist) with the bytes of the
// file at temporary, and flushes it. A failure removes what was made.
void copyUnderNewName(const QByteArray& temporary, const QByteArray& target, const RaiseWrite& fail)
{
    Fd in(::open(temporary.constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        fail(errno);
    Fd out(::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  S_IRUSR | S_IWUSR));
    if (out.get() < 0)
        fail(errno);
    auto removeTarget = qScopeGuard([&] { ::unlink(target.constData()); });
    copyAndFlush(in.get(), out, fail);
    removeTarget.dismiss();
}

// Gives the written and flushed temporary the name target, never replacing a
// file of that name (58). Afterwards the temporary is gone.
void publish(const QByteArray& temporary, const QByteArray& target, const RaiseWrite& fail)
{
    // A hard link makes the name appear with the whole file behind it and
    // fails when the name exists.
    int err = publishStep(PublishStep::Link,
                          [&] { return ::link(temporary.constData(), target.constData()); });
    if (err == 0) {
        removeLeftover(temporary);
        return;
    }
    // File systems without hard links (FAT on a stick, some network shares)
    // can still rename without replacing.
    if (err != EPERM && err != EOPNOTSUPP && err != ENOTSUP && err != EMLINK && err != EXDEV)
        fail(err);
    err = publishStep(PublishStep::Rename, [&] {
        return ::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(),
                           RENAME_NOREPLACE);
    });
    if (err == 0)
        return;
    if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP && err != ENOTSUP)
        fail(err);
    // Neither: the file is written once more under its name, created only if
    // the name is free.
    copyUnderNewName(temporary, target, fail);
    removeLeftover(temporary);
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
        } catch (const AppError&) {
            // A malformed drive path names nothing; no drive, or no medium in
            // it: nothing is there.
            return QString();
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

namespace {
void makeDirectory(const QString& path, mode_t mode)
{
    if (::mkdir(native(localPath(path)).constData(), mode) != 0) {
        const int err = errno;
        if (err == EEXIST)
            raise(ErrNo::PathFileAccessError);
        FileErrors::RaiseDestination(err);
    }
}
} // namespace

void MkDir(const QString& path)
{
    makeDirectory(path, 0777);
}

void MkDirOwnerOnly(const QString& path)
{
    // Made with no access for others from the start (the umask can only take
    // bits away), then given the owner's full access the umask may have taken.
    makeDirectory(path, 0700);
    if (::chmod(native(localPath(path)).constData(), 0700) != 0)
        FileErrors::RaiseDestination(errno);
}

void FileCopy(const QString& source, const QString& destination)
{
    if (Drives::IsDrivePath(destination)) {
        FileCopyToDrive(source, destination);
        return;
    }
    Fd in(openSource(source));
    const QByteArray target = native(destination);
    refuseCopyOntoItself(in.get(), AT_FDCWD, target.constData(), 0);
    Fd out(::open(target.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (out.get() < 0)
        FileErrors::RaiseDestination(errno);
    auto removeTarget = qScopeGuard([&] { ::unlink(target.constData()); });
    copyBytes(in.get(), out.get(), [](int err) { FileErrors::RaiseDestination(err); });
    if (::close(out.release()) != 0)
        FileErrors::RaiseDestination(errno);
    removeTarget.dismiss();
}

void FileCopyNew(const QString& source, const QString& destination)
{
    // The copy is written as a work file beside the destination and then
    // published under its name (see PublishWorkFile).
    const QString local = localPath(destination);
    const QString work = CopyToWorkFile(source, QFileInfo(local).absolutePath());
    auto removeWork = qScopeGuard([&] { removeLeftover(native(work)); });
    PublishWorkFile(work, local);
    removeWork.dismiss();
}

QString WorkDirectory(const QString& directory)
{
    const QString work = directory + QStringLiteral("/.qtm-unfinished");
    if (::mkdir(native(work).constData(), S_IRWXU) != 0 && errno != EEXIST)
        FileErrors::RaiseDestination(errno);
    return work;
}

bool SameFile(const QString& first, const QString& second)
{
    struct stat a
    {
    };
    struct stat b
    {
    };
    return ::stat(QFile::encodeName(first).constData(), &a) == 0 &&
           ::stat(QFile::encodeName(second).constData(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

QString CopyToWorkFile(const QString& source, const QString& directory)
{
    Fd in(openSource(source));
    const RaiseWrite fail = [](int err) { FileErrors::RaiseDestination(err); };
    QByteArray work = native(directory + QLatin1Char('/')) + WorkFilePrefix + "XXXXXX";
    Fd out(::mkostemp(work.data(), O_CLOEXEC));
    if (out.get() < 0)
        fail(errno);
    auto removeWork = qScopeGuard([&] { ::unlink(work.constData()); });
    // mkostemp made it owner-only already, up to the umask; a file system
    // without permission bits may refuse the change.
    if (::fchmod(out.get(), S_IRUSR | S_IWUSR) != 0 && errno != EPERM && errno != EOPNOTSUPP)
        fail(errno);
    copyBytes(in.get(), out.get(), fail);
    if (::close(out.release()) != 0)
        fail(errno);
    removeWork.dismiss();
    return QFile::decodeName(work);
}

void PublishWorkFile(const QString& workFile, const QString& destination)
{
    const QByteArray work = native(workFile);
    const QByteArray target = native(localPath(destination));
    const RaiseWrite fail = [](int err) { FileErrors::RaiseDestination(err); };
    {
        const Fd file(::open(work.constData(), O_RDONLY | O_CLOEXEC));
        if (!file.isOpen())
            FileErrors::Raise(errno);
        if (const int err = PosixFile::SyncFile(file.get()))
            fail(err);
    }
    publish(work, target, fail);
    PosixFile::SyncDirectoryOf(target);
}

bool IsWorkFileName(const char* name)
{
    const size_t prefix = std::strlen(WorkFilePrefix);
    if (std::strncmp(name, WorkFilePrefix, prefix) != 0 || std::strlen(name) != prefix + 6)
        return false;
    for (const char* c = name + prefix; *c; ++c) {
        if (!std::isalnum(static_cast<unsigned char>(*c)))
            return false;
    }
    return true;
}

void RemoveWorkFiles(const QString& directory)
{
    // One pass over the names as the directory gives them: nothing is sorted
    // and only a name of the program's own is looked at further.
    const QByteArray path = native(directory);
    Fd fd(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isOpen())
        return;
    DIR* dir = ::fdopendir(fd.get());
    if (!dir)
        return;
    fd.release(); // closedir closes it
    const auto close = qScopeGuard([dir] { ::closedir(dir); });
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsWorkFileName(entry->d_name))
            continue;
        struct stat st = {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode))
            continue;
        if (::unlinkat(::dirfd(dir), entry->d_name, 0) != 0)
            qCWarning(lcPlatform, "cannot remove the unfinished work file %s/%s: %s",
                      path.constData(), entry->d_name, std::strerror(errno));
    }
}

bool FileCopyToDrive(const QString& source, const QString& destination)
{
    // The drive is checked before anything is opened.
    const Drives::Location target = Drives::Resolve(destination);
    return FileCopyToDirectory(source, target.directory, target.name);
}

bool FileCopyToDirectory(const QString& source, const QString& directoryPath,
                         const QString& fileName)
{
    // Every check that can fail without writing comes first: the source, the
    // drive's directory.
    const Drives::Location target{directoryPath, fileName};
    const RaiseWrite fail = [&](int err) { raiseDriveErrno(err, target.directory); };
    Fd in(openSource(source));
    Fd directory(::open(native(target.directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() < 0)
        fail(errno);
    const QByteArray name = native(target.name);
    refuseCopyOntoItself(in.get(), directory.get(), name.constData(), AT_SYMLINK_NOFOLLOW);

    // Whatever has the name on the medium goes first: a link there could lead
    // the copy onto a file of this machine, a pipe would never take it. The
    // copy is always a new file.
    if (::unlinkat(directory.get(), name.constData(), 0) != 0 && errno != ENOENT)
        fail(errno);
    // The package holds personal data: the copy is the owner's alone from
    // the moment it exists, where the medium keeps permissions at all.
    Fd out(::openat(directory.get(), name.constData(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (out.get() < 0)
        fail(errno);
    {
        // A copy that failed on the way leaves no file of the name; the flush
        // of its removal is the best that can be done now.
        auto removeCopy = qScopeGuard([&] {
            ::unlinkat(directory.get(), name.constData(), 0);
            if (const int err = PosixFile::SyncDirectory(directory.get()))
                qCWarning(lcPlatform, "flushing %s after removing a failed copy: %s",
                          qPrintable(target.directory), std::strerror(err));
        });
        copyAndFlush(in.get(), out, fail);
        syncDirectory(directory.get(), fail);
        if (readBackHook())
            readBackHook()(target.filePath());
        const bool same = readsBackSame(in.get(), directory.get(), name, fail);
        removeCopy.dismiss();
        if (same)
            return true;
    }
    // What is on the medium is not the package: nobody may send it on.
    if (::unlinkat(directory.get(), name.constData(), 0) != 0 && errno != ENOENT)
        fail(errno);
    syncDirectory(directory.get(), fail);
    return false;
}

QByteArray FileSha256(const QString& path)
{
    Fd in(openSource(path));
    ::posix_fadvise(in.get(), 0, 0, POSIX_FADV_DONTNEED);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::unique_ptr<char[]> buffer(new char[BufferSize]);
    for (;;) {
        const ssize_t n = readFull(in.get(), buffer.get(), BufferSize);
        if (n < 0)
            FileErrors::Raise(errno);
        hash.addData(QByteArrayView(buffer.get(), n));
        if (n < static_cast<ssize_t>(BufferSize))
            return hash.result();
    }
}

void Kill(const QString& path)
{
    const QByteArray file = native(localPath(path));
    struct stat st = {};
    if (::stat(file.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        raise(ErrNo::FileNotFound);
    if (::unlink(file.constData()) != 0)
        FileErrors::Raise(errno);
}

std::int64_t FileLen(const QString& path)
{
    struct stat st = {};
    if (::stat(native(localPath(path)).constData(), &st) != 0)
        FileErrors::Raise(errno);
    return static_cast<std::int64_t>(st.st_size);
}

void Hooks::setReadBackHook(std::function<void(const QString&)> hook)
{
    readBackHook() = std::move(hook);
}

void Hooks::setPublishHook(std::function<int(PublishStep)> hook)
{
    publishHook() = std::move(hook);
}

void Hooks::setFlushHook(std::function<int(FlushStep)> hook)
{
    PosixFile::FlushHook() = std::move(hook);
}

} // namespace FileSystem
