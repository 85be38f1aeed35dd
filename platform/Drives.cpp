#include "platform/Drives.h"

#include "platform/SettingsStore.h"
#include "runtime/AppError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sys/stat.h>

namespace Drives {

namespace {

QString& fstabPath()
{
    static QString path;
    return path;
}

[[noreturn]] void raiseBadName()
{
    throw AppError::FromNumber(ErrNo::BadFileName);
}

// The kernel and fstab write a blank in a path as \040, a tab as \011 and so on.
QString unescapeOctal(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' &&
            field[i + 1] <= '3') {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(static_cast<char>(code));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QFile::decodeName(out);
}

// The path with symbolic links resolved when it exists, else its clean form.
QString canonical(const QString& path)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? QDir::cleanPath(path) : resolved;
}

bool isSameOrBelow(const QString& path, const QString& mountPoint)
{
    if (path == mountPoint)
        return true;
    return mountPoint == QLatin1String("/") || path.startsWith(mountPoint + QLatin1Char('/'));
}

QStringList fstabMountPoints()
{
    QStringList points;
    QFile file(fstabPath().isEmpty() ? QStringLiteral("/etc/fstab") : fstabPath());
    if (!file.open(QIODevice::ReadOnly))
        return points;
    for (const QByteArray& rawLine : file.readAll().split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2 || !fields[1].startsWith('/'))
            continue; // "none" for swap, or a malformed line
        points.append(canonical(unescapeOctal(fields[1])));
    }
    return points;
}

// Whether something is mounted on the directory: the kernel's list of mounts
// names it, or (when that list cannot be read) it lies on another device than
// its parent.
bool isMounted(const QString& mountPoint)
{
    QFile mounts(QStringLiteral("/proc/self/mountinfo"));
    if (mounts.open(QIODevice::ReadOnly)) {
        // A file of the kernel's: its size reads as 0, so read it to the end.
        for (const QByteArray& line : mounts.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() > 4 && unescapeOctal(fields[4]) == mountPoint)
                return true;
        }
        return false;
    }
    struct stat self = {};
    struct stat parent = {};
    const QByteArray path = QFile::encodeName(mountPoint);
    if (::stat(path.constData(), &self) != 0 || ::stat((path + "/..").constData(), &parent) != 0)
        return false;
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

bool isDirectory(const QString& path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

bool IsDrivePath(const QString& path)
{
    if (path.startsWith(QLatin1String(":\\")))
        return true;
    return path.size() >= 3 && path[1] == QLatin1Char(':') && path[2] == QLatin1Char('\\');
}

QString DriveDirectory(QChar letter)
{
    const QChar upper = letter.toUpper();
    if (upper < QLatin1Char('A') || upper > QLatin1Char('Z'))
        return QString();
    QString fallback;
    if (upper == QLatin1Char('A'))
        fallback = QStringLiteral("/media/floppy0");
    else if (upper == QLatin1Char('B'))
        fallback = QStringLiteral("/media/floppy1");
    return SettingsStore::GetSetting(SettingsApplication, SettingsSection, QString(upper), fallback)
        .trimmed();
}

Location Resolve(const QString& drivePath)
{
    if (!IsDrivePath(drivePath))
        raiseBadName();
    const qsizetype colon = drivePath.indexOf(QLatin1Char(':'));
    const QChar letter = colon == 1 ? drivePath[0] : QChar();
    if (!((letter >= QLatin1Char('A') && letter <= QLatin1Char('Z')) ||
          (letter >= QLatin1Char('a') && letter <= QLatin1Char('z'))))
        raiseBadName();
    const QString name = drivePath.mid(colon + 2);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QChar(0)))
        raiseBadName();

    const QString directory = DriveDirectory(letter);
    if (directory.isEmpty())
        throw AppError::FromNumber(ErrNo::DeviceUnavailable);
    CheckReady(directory);
    return {canonical(directory), name};
}

void CheckReady(const QString& directory)
{
    const QString path = canonical(directory);
    QString mountPoint;
    for (const QString& point : fstabMountPoints()) {
        if (isSameOrBelow(path, point) && point.size() > mountPoint.size())
            mountPoint = point;
    }
    if (!mountPoint.isEmpty() && isDirectory(mountPoint) && !isMounted(mountPoint))
        throw AppError::FromNumber(ErrNo::DiskNotReady);
    if (!isDirectory(path))
        throw AppError::FromNumber(ErrNo::DeviceUnavailable);
}

void setFstabPath(const QString& path)
{
    fstabPath() = path;
}

} // namespace Drives
