/*
 * Replaces a file by renaming a replacement over it, after giving the replacement the old file's
 * permission bits and flushing it. Across file systems, the replacement is copied beside the
 * target as target plus ".new", that copy is renamed instead, and the replacement is then removed.
 */
#include "platform/FileReplace.h"

#include "platform/FileErrors.h"
#include "platform/FileSystem.h"
#include "platform/PosixFile.h"

#include <QFile>
#include <QScopeGuard>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The old file's permission bits for its replacement; a replacement that
// cannot take them keeps its own, which is logged.
void keepMode(const QByteArray& file, const QByteArray& old)
{
    struct stat st = {};
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits; if the old file cannot be read, nothing is changed.
    if (::stat(old.constData(), &st) == 0 && ::chmod(file.constData(), st.st_mode & 07777) != 0)
        qCWarning(lcPlatform, "cannot give %s the mode of %s: %s", file.constData(),
                  old.constData(), std::strerror(errno));
}

} // namespace

void ReplaceFile(const QString& replacement, const QString& target, bool replacementFlushed)
{
    const QByteArray from = QFile::encodeName(replacement);
    const QByteArray to = QFile::encodeName(target);

    keepMode(from, to);
    if (!replacementFlushed)
        PosixFile::SyncFileAt(from);

    if (::rename(from.constData(), to.constData()) == 0) {
        PosixFile::SyncDirectoryOf(to);
        return;
    }
    if (errno != EXDEV)
        FileErrors::Raise(errno);

    // Another file system: copy beside the target first, then rename there.
    const QByteArray sibling = to + ".new";
    ::unlink(sibling.constData());
    // FileCopyNew refuses a name that exists, so a ".new" left by an earlier run is unlinked just
    // before.
    FileSystem::FileCopyNew(replacement, QFile::decodeName(sibling));
    auto removeSibling = qScopeGuard([&] { ::unlink(sibling.constData()); });
    keepMode(sibling, to);
    if (::rename(sibling.constData(), to.constData()) != 0)
        FileErrors::Raise(errno);
    removeSibling.dismiss();
    PosixFile::SyncDirectoryOf(to);
    // The target already holds the new file here, so a leftover replacement is only logged.
    if (::unlink(from.constData()) != 0)
        qCWarning(lcPlatform, "cannot remove %s after replacing %s with it: %s", from.constData(),
                  to.constData(), std::strerror(errno));
}
