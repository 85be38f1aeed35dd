#pragma once

#include "platform/SettingNames.h"

#include <QString>

// Drive letters, as the floppy copy names its destination.
//
// A drive letter stands for a directory: A is /media/floppy0 and B is
// /media/floppy1 (the usual mount points of the first two floppy drives)
// unless section [Drives] of the wizard's own settings file (application
// "QTM Assistant", the file that also holds [Options] WallPaperMain) names
// another one, for example the mount point of a USB stick:
//
//   [Drives]
//   A=/media/usbstick
//
// Any other letter is a drive only when [Drives] has an entry for it.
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
//   71 "Disk not ready": the directory is, or lies below, a mount point listed
//      in the file-system table (/etc/fstab) on which nothing is mounted, so
//      that no medium is in the drive. Nothing is ever written there then: the
//      files would land on the machine's own disk under the mount point.
namespace Drives {

inline const QString SettingsApplication = SettingNames::Wizard;
inline const QString SettingsSection = SettingNames::DrivesSection;

// A drive's directory and a file name in it.
struct Location
{
    QString directory;
    QString name;

    QString filePath() const { return directory + QLatin1Char('/') + name; }
};

// True when path has the drive form: one character or none, a colon and a
// backslash at its start. Such a text is never taken as an ordinary path.
bool IsDrivePath(const QString& path);

// The directory that stands for the letter (either case); the empty text when
// the letter has none.
QString DriveDirectory(QChar letter);

// Maps a drive path to its directory and file name, after checking that the
// drive can be used: raises 52, 68 or 71 as above.
Location Resolve(const QString& drivePath);

// Raises 68 or 71 when the drive's directory cannot be used now (the medium
// may have been taken out during a copy); returns when it can.
void CheckReady(const QString& directory);

// Test support: the file-system table read for the mount points; the empty
// text restores /etc/fstab.
void setFstabPath(const QString& path);

} // namespace Drives
