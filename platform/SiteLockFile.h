#pragma once

// A lock on a file that the kernel gives up the moment its holder ends, however
// it ends (a kill included): an open file description lock (fcntl F_OFD_SETLK)
// on the whole file. Whatever the file holds, an empty or a garbage file, or
// one written on another machine, is never an obstacle by itself: only a live
// process that holds the lock is.

#include <QString>
#include <memory>

namespace SiteLockFile {

class Lock
{
public:
    ~Lock(); // gives the lock up
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    bool isLocked() const { return m_fd >= 0; }
    QString fileName() const { return m_path; }

private:
    friend std::unique_ptr<Lock> TryHold(const QString& path);
    Lock(int fd, const QString& path) : m_fd(fd), m_path(path) {}
    int m_fd = -1;
    QString m_path;
};

// Takes the lock on the file at path (made, owner-only, when missing) and
// writes the holder's process id and host into it for the curious. Returns
// null when another open description holds it (another wizard, in this
// process or another). Raises 75 (path/file access error) when the file cannot
// be opened or locked at all.
std::unique_ptr<Lock> TryHold(const QString& path);

} // namespace SiteLockFile
