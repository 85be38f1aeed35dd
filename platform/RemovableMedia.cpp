/*
 * Implements the removable-media interface. System returns a test's installed source when there is
 * one; otherwise, on first use, it builds the UDisks2 source when Connect yields one, or else a
 * source that lists nothing, and keeps it for the rest of the process. The free functions beside
 * it read the kernel's mount table, undo its octal escapes, and ask statvfs for free space and the
 * read-only flag.
 */
#include "platform/RemovableMedia.h"

#include "platform/UDisks2Media.h"
#include "runtime/AppError.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <memory>
#include <sys/statvfs.h>

namespace RemovableMedia {

namespace {

// Without the disk service: nothing is listed, so nothing is mounted or
// unmounted either.
class MountTableSource : public Source
{
public:
    bool canList() const override { return false; }
    QList<Medium> media() override { return {}; }
    // This source lists no media, so any medium handed to mount is reported as not ready.
    QString mount(const Medium&) override { throw AppError::FromNumber(ErrNo::DiskNotReady); }
    // InUse is the result under which a medium is left mounted.
    UnmountResult unmount(const Medium&) override { return UnmountResult::InUse; }
    void powerOff(const Medium&) override {}
};

Source*& testSource()
{
    // Checked on every call before the cached source, so installing or clearing a test source
    // takes effect at once, even after the system source was built.
    static Source* source = nullptr;
    return source;
}

} // namespace

QString Medium::displayName() const
{
    if (!label.isEmpty())
        return label;
    return QFileInfo(device).fileName();
}

bool IsRemovable(const Medium& medium)
{
    return !medium.hintSystem && !medium.hintIgnore && !medium.fileSystem.isEmpty();
}

Source& System()
{
    if (testSource())
        return *testSource();
    // Built on the first call only; a function-local static is initialised once even under
    // concurrent calls.
    static const std::unique_ptr<Source> source = []() -> std::unique_ptr<Source> {
        if (auto udisks = UDisks2Source::Connect())
            return udisks;
        return std::make_unique<MountTableSource>();
    }();
    return *source;
}

QString UnescapeMountPath(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // An escape is a backslash and three octal digits, the first 0 to 3 so the code stays
        // within a byte: "\040" gives 32, a blank. A backslash without three more characters, or
        // with a digit 8 or 9, is copied as it stands.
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

QStringList MountedDirectories()
{
    QStringList points;
    QFile mounts(QStringLiteral("/proc/self/mountinfo"));
    if (!mounts.open(QIODevice::ReadOnly))
        return points;
    // A file of the kernel's: its size reads as 0, so read it to the end.
    for (const QByteArray& line : mounts.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // The fifth field of a mountinfo line is the mount point. The empty part after the final
        // line break has fewer fields and is skipped.
        if (fields.size() > 4)
            points.append(UnescapeMountPath(fields[4]));
    }
    return points;
}

qint64 FreeBytes(const QString& path)
{
    struct statvfs st = {};
    if (::statvfs(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // Blocks free to unprivileged users times the fragment size, in 64 bits: 1000 blocks of 4096
    // bytes give 4,096,000.
    return static_cast<qint64>(st.f_bavail) * static_cast<qint64>(st.f_frsize);
}

bool IsReadOnly(const QString& path)
{
    struct statvfs st = {};
    return ::statvfs(QFile::encodeName(path).constData(), &st) == 0 && (st.f_flag & ST_RDONLY);
}

QString SizeText(qint64 bytes)
{
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

void Hooks::setSource(Source* source)
{
    testSource() = source;
}

} // namespace RemovableMedia
