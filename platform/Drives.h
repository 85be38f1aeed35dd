#pragma once

#include "platform/RemovableMedia.h"
#include "platform/SettingNames.h"

#include <QList>
#include <QString>
#include <QStringList>

// Drive letters, as the floppy copy names its destination.
//
// What a letter stands for is read from section [Drives] of the wizard's own
// settings file (application "QTM Assistant", the file that also holds
// [Options] WallPaperMain), in this order:
//
//   A=/media/usbstick   a directory, used as written;
//   A=uuid:1A2B-3C4D    the removable medium whose file system has that
//                       UUID, wherever it is mounted now; one that is plugged
//                       in but not mounted is mounted for the copy;
//   A= (or no entry)    the first floppy drive (/media/floppy0; B the second,
//                       /media/floppy1) while a medium is mounted there, else
//                       the removable media the disk service lists, A the
//                       first and B the second by device name.
//
// Any other letter is a drive only when [Drives] has a directory or a UUID
// for it.
//
// A drive path is a drive letter, a colon, a backslash and a file name:
// "A:\December052026a.mdb" is the file December052026a.mdb in A's directory.
// The FileSystem operations accept drive paths wherever they accept a path.
//
// Failures, as the run-time library numbers and describes them (the
// description is the quoted text alone):
//   52 "Bad file name or number": a text in the drive form whose letter is
//      empty, blank or not a letter, or whose name is empty, "." or "..", or
//      holds a slash or a backslash (":\x", " :\x", "A:\", "A:\a/b");
//   68 "Device unavailable": the letter has no directory, or it is missing;
//   71 "Disk not ready": no medium stands for the letter (the UUID's medium
//      is not plugged in; no floppy mounted and no removable medium), or the
//      directory is, or lies below, a mount point listed in the file-system
//      table (/etc/fstab) on which nothing is mounted. Nothing is ever
//      written then: the files would land on the machine's own disk.
namespace Drives {

inline const QString SettingsApplication = SettingNames::Wizard;
inline const QString SettingsSection = SettingNames::DrivesSection;

// The setting's form for a medium: "uuid:" and the file system's UUID.
QString UuidSetting(const QString& uuid);

// A drive's directory and a file name in it.
struct Location
{
    QString directory;
    QString name;

    QString filePath() const { return directory + QLatin1Char('/') + name; }
};

// What a letter stands for at one moment.
struct Target
{
    enum class Kind
    {
        None,      // no drive or no disk: error says which
        Directory, // a directory: from [Drives], or a floppy's mount point
        Medium,    // a removable medium of the disk service
    };
    Kind kind = Kind::None;
    int error = 0;     // None: 68 (no such drive) or 71 (no disk)
    QString directory; // Directory: the directory; Medium: where it is mounted, empty if not
    RemovableMedia::Medium medium; // Medium
    bool fromSettings = false;     // [Drives] names it (a directory or a UUID)
};

// What letter stands for, given its [Drives] value as written (empty when
// not set), the media the disk service lists and the directories something
// is mounted on now. Asks nothing of the system.
Target ResolveLetter(QChar letter, const QString& setting,
                     const QList<RemovableMedia::Medium>& media, const QStringList& mounted);

// The same with this system's settings, media and mount table.
Target ResolveLetter(QChar letter);

// A line for the operator naming what the letter stands for now:
// "A: QTMSTICK, 7.4 GB free", "A: no disk", "A: /media/floppy0". Empty for a
// text that is no letter.
QString Describe(const QString& letter);

// A copy's destination, resolved once: where the file goes and, for a
// removable medium of the disk service, the medium to eject afterwards.
struct Destination
{
    Location location;
    bool ejectAfterCopy = false; // a medium of the disk service
    bool mountedForCopy = false; // it was mounted here, for this copy
    RemovableMedia::Medium medium;
};

// True when path has the drive form: one character or none, a colon and a
// backslash at its start. Such a text is never taken as an ordinary path.
bool IsDrivePath(const QString& path);

// The [Drives] value for the letter (either case) or, for A and B when it is
// not set, the default floppy mount point; the empty text for another letter
// that has none.
QString DriveDirectory(QChar letter);

// Maps a drive path to its directory and file name, after checking that the
// drive can be used: raises 52, 68 or 71 as above. A medium that is not
// mounted counts as no disk.
Location Resolve(const QString& drivePath);

// As Resolve, for a copy: a medium that is plugged in but not mounted is
// mounted first.
Destination Prepare(const QString& drivePath);

// Raises 68 or 71 when the drive's directory cannot be used now (the medium
// may have been taken out during a copy); returns when it can.
void CheckReady(const QString& directory);

// Test support: the file-system table read for the mount points; the empty
// text restores /etc/fstab.
void setFstabPath(const QString& path);

} // namespace Drives
