/*
 * Maps drive-letter paths such as "A:\name" to directories and removable media on this system. A
 * letter is resolved from its setting. A "uuid:" value picks the removable medium with that UUID,
 * and any other non-empty value is used as a directory. With no setting, A and B use a mounted
 * floppy directory, or else the first or second removable medium ordered by device name. Resolve
 * and Prepare parse the path and resolve the letter, and Prepare may mount the medium. Both then
 * use CheckReady to confirm that the directory's fstab mount point, if it has one, is actually
 * mounted. Failures are raised as AppError numbers.
 */
#include "platform/Drives.h"

#include "platform/SettingsStore.h"
#include "runtime/AppError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <sys/stat.h>

namespace Drives {

namespace {

// The prefix is matched case-insensitively when a setting is read.
const QString UuidPrefix = QStringLiteral("uuid:");

// When empty, /etc/fstab is read; setFstabPath replaces it.
QString& fstabPath()
{
    static QString path;
    return path;
}

[[noreturn]] void raiseBadName()
{
    throw AppError::FromNumber(ErrNo::BadFileName);
}

// The path with symbolic links resolved when it exists, else its clean form.
QString canonical(const QString& path)
{
    // canonicalFilePath returns an empty string for a path that does not exist.
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? QDir::cleanPath(path) : resolved;
}

// Adding a slash before the prefix test stops /media/usb from matching /media/usb2. The root mount
// point contains every path.
bool isSameOrBelow(const QString& path, const QString& mountPoint)
{
    if (path == mountPoint)
        return true;
    return mountPoint == QLatin1String("/") || path.startsWith(mountPoint + QLatin1Char('/'));
}

QStringList fstabMountPoints()
{
    QStringList points;
    // If the file cannot be read there are no mount points, and CheckReady then only tests that
    // the directory exists.
    QFile file(fstabPath().isEmpty() ? QStringLiteral("/etc/fstab") : fstabPath());
    if (!file.open(QIODevice::ReadOnly))
        return points;
    for (const QByteArray& rawLine : file.readAll().split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // simplified turns tabs and runs of spaces into single spaces, so the second field is the
        // mount point.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2 || !fields[1].startsWith('/'))
            continue; // "none" for swap, or a malformed line
        // The mount point is unescaped and made canonical so it compares directly with the
        // canonical path in CheckReady.
        points.append(canonical(RemovableMedia::UnescapeMountPath(fields[1])));
    }
    return points;
}

// Whether something is mounted on the directory: the kernel's mount table
// names it, or (when that table cannot be read) it lies on another device
// than its parent.
bool isMounted(const QString& mountPoint)
{
    if (QFile::exists(QStringLiteral("/proc/self/mountinfo")))
        return RemovableMedia::MountedDirectories().contains(mountPoint);
    struct stat self = {};
    struct stat parent = {};
    const QByteArray path = QFile::encodeName(mountPoint);
    if (::stat(path.constData(), &self) != 0 ||
        ::stat(QByteArray(path + "/..").constData(), &parent) != 0)
        return false;
    // A directory on a different device from its parent is a mount point. One whose inode equals
    // its parent's is the root, where ".." is the directory itself.
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

bool isDirectory(const QString& path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isLetter(QChar c)
{
    // Only ASCII letters count; any other character gives no setting and no drive.
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

// Settings are keyed by the upper-case letter and trimmed, so a missing key or one holding only
// blanks gives an empty string.
QString settingOf(QChar letter)
{
    return SettingsStore::GetSetting(SettingsApplication, SettingsSection,
                                     QString(letter.toUpper()), QString())
        .trimmed();
}

Target none(int error)
{
    Target target;
    target.error = error;
    return target;
}

Target onMedium(const RemovableMedia::Medium& medium, bool fromSettings)
{
    Target target;
    target.kind = Target::Kind::Medium;
    target.medium = medium;
    // The medium's first mount point, or empty when it is not mounted. usableTarget and Describe
    // use that empty value to tell the two cases apart.
    target.directory = medium.mountPoints.value(0);
    target.fromSettings = fromSettings;
    return target;
}

// The name part of a drive path after checking its form (52).
struct DrivePath
{
    QChar letter;
    QString name;
};

// For example, "B:\pkg.mdb" gives letter B and name "pkg.mdb". ":\x" passes IsDrivePath, but with
// the colon at position 0 there is no letter, so it raises BadFileName. The name must be a single
// path part.
DrivePath parse(const QString& drivePath)
{
    if (!IsDrivePath(drivePath))
        raiseBadName();
    const qsizetype colon = drivePath.indexOf(QLatin1Char(':'));
    const QChar letter = colon == 1 ? drivePath[0] : QChar();
    if (!isLetter(letter))
        raiseBadName();
    // Skips the colon and the backslash after it.
    const QString name = drivePath.mid(colon + 2);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QChar(0)))
        raiseBadName();
    return {letter, name};
}

// The letter's target with a directory to write in, mounting its medium
// first when asked to (and saying so in mounted); raises 68 or 71 when there
// is none.
Target usableTarget(QChar letter, bool mountIfNeeded, bool* mounted = nullptr)
{
    Target target = ResolveLetter(letter);
    if (target.kind == Target::Kind::None)
        throw AppError::FromNumber(target.error);
    // An unmounted medium raises DiskNotReady unless mounting was requested.
    if (target.kind == Target::Kind::Medium && target.directory.isEmpty()) {
        if (!mountIfNeeded)
            throw AppError::FromNumber(ErrNo::DiskNotReady);
        target.directory = RemovableMedia::System().mount(target.medium);
        // The new mount is recorded as the medium's only mount point, so Prepare's destination
        // shows where it was mounted.
        target.medium.mountPoints = QStringList{target.directory};
        if (mounted)
            *mounted = true;
    }
    // Directories taken from settings go through this check as well, so a missing directory raises
    // here.
    CheckReady(target.directory);
    target.directory = canonical(target.directory);
    return target;
}

} // namespace

QString UuidSetting(const QString& uuid)
{
    return UuidPrefix + uuid;
}

// Decides the target only from the values passed in: the setting, the media list and the mounted
// directories. Only removable media are kept, sorted by device name so that A and B get a stable
// choice. stable_sort keeps media with the same device name in their input order.
Target ResolveLetter(QChar letter, const QString& setting,
                     const QList<RemovableMedia::Medium>& media, const QStringList& mounted)
{
    const QChar upper = letter.toUpper();
    if (!isLetter(upper))
        return none(ErrNo::BadFileName);

    QList<RemovableMedia::Medium> removable;
    for (const RemovableMedia::Medium& medium : media) {
        if (RemovableMedia::IsRemovable(medium))
            removable.append(medium);
    }
    std::stable_sort(removable.begin(), removable.end(),
                     [](const RemovableMedia::Medium& a, const RemovableMedia::Medium& b) {
                         return a.device < b.device;
                     });

    const QString value = setting.trimmed();
    if (value.startsWith(UuidPrefix, Qt::CaseInsensitive)) {
        const QString uuid = value.mid(UuidPrefix.size()).trimmed();
        for (const RemovableMedia::Medium& medium : removable) {
            // An empty UUID after the prefix matches nothing. For example, "uuid:" on its own
            // resolves to DiskNotReady.
            if (!uuid.isEmpty() && medium.uuid.compare(uuid, Qt::CaseInsensitive) == 0)
                return onMedium(medium, true);
        }
        return none(ErrNo::DiskNotReady);
    }
    // Any other non-empty setting is used as a directory without checking it here.
    if (!value.isEmpty()) {
        Target target;
        target.kind = Target::Kind::Directory;
        target.directory = value;
        target.fromSettings = true;
        return target;
    }

    int index = -1;
    QString floppy;
    if (upper == QLatin1Char('A')) {
        index = 0;
        floppy = QStringLiteral("/media/floppy0");
    } else if (upper == QLatin1Char('B')) {
        index = 1;
        floppy = QStringLiteral("/media/floppy1");
    } else {
        // Without a setting, only A and B have a default, and every other letter gets
        // DeviceUnavailable.
        return none(ErrNo::DeviceUnavailable);
    }
    // A floppy's mount point counts only while a disk is mounted there: the
    // empty directory is the machine's own disk.
    if (mounted.contains(floppy)) {
        Target target;
        target.kind = Target::Kind::Directory;
        target.directory = floppy;
        return target;
    }
    // A takes the first removable medium and B the second. With only one stick inserted, B gives
    // DiskNotReady.
    if (index < removable.size())
        return onMedium(removable[index], false);
    return none(ErrNo::DiskNotReady);
}

Target ResolveLetter(QChar letter)
{
    // No setting is read for a non-letter, and the overload below then returns BadFileName.
    const QString setting = isLetter(letter) ? settingOf(letter) : QString();
    // Only a UUID or the defaults need the disk service's list.
    const bool needsMedia =
        setting.isEmpty() || setting.startsWith(UuidPrefix, Qt::CaseInsensitive);
    return ResolveLetter(letter, setting,
                         needsMedia ? RemovableMedia::System().media()
                                    : QList<RemovableMedia::Medium>(),
                         RemovableMedia::MountedDirectories());
}

// Builds one line of text per letter. It shows the directory, the medium with its free space, or
// its size when it is not mounted. It falls back to "no disk" or "no drive", and returns an empty
// string for anything that is not a single letter.
QString Describe(const QString& letter)
{
    if (letter.size() != 1 || !isLetter(letter[0]))
        return QString();
    const QString upper = letter.toUpper();
    const Target target = ResolveLetter(letter[0]);
    switch (target.kind) {
    case Target::Kind::Directory:
        return QStringLiteral("%1: %2").arg(upper, target.directory);
    case Target::Kind::Medium: {
        const QString name = target.medium.displayName();
        if (target.directory.isEmpty())
            return QStringLiteral("%1: %2, %3")
                .arg(upper, name, RemovableMedia::SizeText(target.medium.size));
        // A negative result means the free space is unknown, so only the medium's name is shown.
        const qint64 free = RemovableMedia::FreeBytes(target.directory);
        if (free < 0)
            return QStringLiteral("%1: %2").arg(upper, name);
        return QCoreApplication::translate("Drives", "%1: %2, %3 free")
            .arg(upper, name, RemovableMedia::SizeText(free));
    }
    case Target::Kind::None:
        break;
    }
    // Only DiskNotReady reads as "no disk"; every other error reads as "no drive".
    if (target.error == ErrNo::DiskNotReady)
        return QCoreApplication::translate("Drives", "%1: no disk").arg(upper);
    return QCoreApplication::translate("Drives", "%1: no drive").arg(upper);
}

bool IsDrivePath(const QString& path)
{
    // A path starting with ":\" counts as a drive path here, but parse then rejects it because it
    // has no letter.
    if (path.startsWith(QLatin1String(":\\")))
        return true;
    return path.size() >= 3 && path[1] == QLatin1Char(':') && path[2] == QLatin1Char('\\');
}

QString DriveDirectory(QChar letter)
{
    const QChar upper = letter.toUpper();
    if (!isLetter(upper))
        return QString();
    const QString setting = settingOf(upper);
    // The setting is returned as stored, including one that starts with "uuid:".
    if (!setting.isEmpty())
        return setting;
    if (upper == QLatin1Char('A'))
        return QStringLiteral("/media/floppy0");
    if (upper == QLatin1Char('B'))
        return QStringLiteral("/media/floppy1");
    return QString();
}

Location Resolve(const QString& drivePath)
{
    const DrivePath path = parse(drivePath);
    // Resolve never mounts, so a medium that is not mounted raises DiskNotReady.
    return {usableTarget(path.letter, false).directory, path.name};
}

Destination Prepare(const QString& drivePath)
{
    const DrivePath path = parse(drivePath);
    Destination destination;
    // Mounting is allowed here. mountedForCopy becomes true only if this call mounted the medium,
    // and ejectAfterCopy is set for every medium target.
    const Target target = usableTarget(path.letter, true, &destination.mountedForCopy);
    destination.location = {target.directory, path.name};
    destination.ejectAfterCopy = target.kind == Target::Kind::Medium;
    destination.medium = target.medium;
    return destination;
}

void CheckReady(const QString& directory)
{
    const QString path = canonical(directory);
    QString mountPoint;
    for (const QString& point : fstabMountPoints()) {
        // The longest fstab mount point that contains the path wins. With /media and /media/usb
        // both listed, /media/usb/pkg picks /media/usb.
        if (isSameOrBelow(path, point) && point.size() > mountPoint.size())
            mountPoint = point;
    }
    // DiskNotReady is raised only when the mount point directory exists but nothing is mounted on
    // it. A missing target directory raises DeviceUnavailable next.
    if (!mountPoint.isEmpty() && isDirectory(mountPoint) && !isMounted(mountPoint))
        throw AppError::FromNumber(ErrNo::DiskNotReady);
    if (!isDirectory(path))
        throw AppError::FromNumber(ErrNo::DeviceUnavailable);
}

void setFstabPath(const QString& path)
{
    // An empty path makes fstabMountPoints read /etc/fstab again.
    fstabPath() = path;
}

} // namespace Drives
