#pragma once

#include "runtime/ErrNo.h"

#include <QString>

// Copying a package onto a floppy: the copy to the root of drive A or B under
// the package's own name, its checks, and the message that explains each way
// it can go wrong. The window shows the outcome; nothing here touches it.
namespace FloppyCopy {

enum class CopyResult
{
    Copied,     // the file is on the medium and reads back the same
    NotFound,   // the copy raised no error, yet no file of the name is there
    DriveError, // the copy failed; errorNumber and description say why
};

struct CopyOutcome
{
    CopyResult result = CopyResult::Copied;
    int errorNumber = 0;
    QString description;
};

// The number and description of a copy that did not read back the same: a
// device error, whose medium holds no copy afterwards.
inline constexpr int MismatchErrorNumber = ErrNo::DeviceIOError;
QString MismatchDescription();

// What the window says once the package is on the floppy.
QString CopiedMessage();

// The file on the floppy: the drive letter, a colon, a backslash, the name.
QString FloppyDestination(const QString& driveLetter, const QString& packageName);

// Copies the file at source to the root of the drive driveLetter under
// packageName, yields once to the window, and checks that the file is there.
// The copy is flushed to the medium and read back; one that does not read
// back the same is removed and reported as a drive error. A full medium keeps
// no partial file. The copy is readable by its owner only where the medium
// keeps permissions. Never raises: every failure is in the outcome.
CopyOutcome CopyToFloppy(const QString& source, const QString& packageName,
                         const QString& driveLetter);

// The message box text that explains an outcome (lines broken by a carriage
// return); the empty text for a copy that succeeded.
QString CopyMessage(const CopyOutcome& outcome);

// The status the floppy panel shows after a failed copy: "Error ..." when no
// file was found after a copy that raised nothing, "Floppy Drive Error ..."
// after a drive error; the empty text after a success.
QString CopyStatus(const CopyOutcome& outcome);

} // namespace FloppyCopy
