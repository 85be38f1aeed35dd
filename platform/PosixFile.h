#pragma once

// Small POSIX file helpers shared by the file layer and the engine's
// compaction: an owned descriptor and the flushes to the device. Internal to
// the program; callers outside platform/ and engine/ use FileSystem.

#include <QByteArray>
#include <QLoggingCategory>
#include <functional>

Q_DECLARE_LOGGING_CATEGORY(lcPlatform)

namespace FileSystem {
enum class FlushStep; // FileSystem.h
}

namespace PosixFile {

// Owns an open descriptor and closes it when it goes (a close that fails
// then is logged: whatever had to reach the device was flushed before).
class Fd
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd();
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// Flushes an open file to its device: 0, or the errno of the failure.
int SyncFile(int fd);

// Flushes a directory's entries to the device: 0, or the errno of the
// failure. A file system that cannot flush a directory on its own (EINVAL)
// counts as flushed.
int SyncDirectory(int fd);

// Opens the file at path and flushes it; raises AppError (FileErrors) when
// it cannot be opened or flushed.
void SyncFileAt(const QByteArray& path);

// Flushes the directory that holds path, so that a name just made or changed
// there is on the device; raises AppError (FileErrors) when the flush fails.
// A directory that cannot be opened for the flush is logged and passed over.
void SyncDirectoryOf(const QByteArray& path);

// The test hook of the flushes (FileSystem::Hooks::setFlushHook): runs
// before each flush; a nonzero result makes the flush fail with that errno
// value without running it.
std::function<int(FileSystem::FlushStep)>& FlushHook();

} // namespace PosixFile
