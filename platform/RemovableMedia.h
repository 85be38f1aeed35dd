#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// The removable media the operator plugs in (USB sticks, memory cards,
// floppies), as the system's disk service sees them, and what can be done
// with one: mount it, unmount it and power it off.
//
// Two sources stand behind the same interface: UDisks2 over the system
// D-Bus, where it runs (the desktop's own way of finding media), and the
// mount table alone, where it does not. The mount table source lists no
// media: without UDisks2 a drive letter stands for a directory only.
namespace RemovableMedia {

// One block device that holds a file system.
struct Medium
{
    QString object;     // the disk service's name for it (a D-Bus object path)
    QString device;     // "/dev/sdb1"
    QString uuid;       // the file system's UUID ("5d96...", "1A2B-3C4D")
    QString label;      // the file system's label, may be empty
    QString fileSystem; // "vfat", "ext2", ...
    qint64 size = 0;    // bytes
    QStringList mountPoints;
    bool hintSystem = false; // part of the machine (the disk service's HintSystem)
    bool hintIgnore = false; // not to be shown to the user (HintIgnore)
    bool readOnly = false;   // the device itself is read-only (a write-protect switch)
    QString drive;           // the drive it is in (object path); empty when none
    bool canPowerOff = false;

    // The name the operator knows it by: its label, else the device's name.
    QString displayName() const;
};

// A medium the wizard may offer for a drive letter: one the disk service
// neither counts as part of the machine nor hides.
bool IsRemovable(const Medium& medium);

// Whether a medium could be unmounted: then it can be pulled out safely.
enum class UnmountResult
{
    Unmounted, // (or it was not mounted at all)
    InUse,     // something holds it: it stays mounted
};

class Source : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Whether this source can list removable media at all.
    virtual bool canList() const = 0;

    // Every block device with a file system that the source knows of, in no
    // particular order (IsRemovable tells which may be offered).
    virtual QList<Medium> media() = 0;

    // Mounts the medium where the disk service mounts media and returns the
    // directory. Raises AppError 71 "Disk not ready" when the medium has
    // gone, and another run-time error when it cannot be mounted.
    virtual QString mount(const Medium& medium) = 0;

    // Unmounts the medium, which flushes it.
    virtual UnmountResult unmount(const Medium& medium) = 0;

    // Powers the medium's drive off, where it can be (canPowerOff); a
    // failure is only logged, the medium being unmounted already.
    virtual void powerOff(const Medium& medium) = 0;

signals:
    // Media were plugged in or pulled out, mounted or unmounted.
    void changed();
};

// The source of this system: UDisks2 when the system bus answers for it,
// else the mount table. Chosen once, at first use.
Source& System();

// The directories that something is mounted on now, from the kernel's mount
// table (/proc/self/mountinfo).
QStringList MountedDirectories();

// A path as the mount table and fstab write it: a blank as \040, a tab as
// \011 and so on.
QString UnescapeMountPath(const QByteArray& field);

// Bytes free for the user on the file system that holds path; -1 when that
// cannot be told.
qint64 FreeBytes(const QString& path);

// Whether the file system that holds path is mounted read-only.
bool IsReadOnly(const QString& path);

// "7.4 GB": a size in decimal units with one decimal, as disks are labelled.
QString SizeText(qint64 bytes);

// Where a test stands in for the disk service. Only a subclass installs a
// source (the tests' MockPlatform); nullptr restores the system's.
class Hooks
{
protected:
    static void setSource(Source* source);
};

} // namespace RemovableMedia
