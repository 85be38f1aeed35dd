#pragma once

#include <QString>

// A small tmpfs mounted on an existing directory for the life of the object,
// to stand for a removable medium (a full one, a write-protected one). Needs
// the right to mount (root); ok() tells whether the mount was made, so that a
// test can skip otherwise.
class ScratchMount
{
public:
    // options as mount(8) takes them for tmpfs, e.g. "size=64k" or "ro".
    ScratchMount(const QString& directory, const QString& options);
    ~ScratchMount();
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    bool ok() const { return m_mounted; }
    // Why the mount could not be made.
    QString error() const { return m_error; }

private:
    QString m_directory;
    bool m_mounted = false;
    QString m_error;
};
