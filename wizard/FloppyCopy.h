#pragma once

#include "platform/OpenPgp.h"
#include "runtime/ErrNo.h"

#include <QString>
#include <cstdint>
#include <optional>

// Copying a package onto a floppy: the copy to the root of drive A or B under
// the package's own name, its checks, and the message that explains each way
// it can go wrong. The window shows the outcome; nothing here touches it.
//
// Beside every copy goes its checksum, <name>.sha256, as sha256sum -c reads
// it. When the wizard's settings name the office's OpenPGP public key
// ([Delivery] EncryptTo=), the copy is the package encrypted to that key,
// <package name>.gpg, and nothing unencrypted is written to the medium.
namespace FloppyCopy {

// The key that copies are encrypted to, as the settings name it.
struct Encryption
{
    QString keyFile;      // the key file, a full path; empty: copies are not encrypted
    OpenPgp::KeyInfo key; // what the file holds (checked only when keyFile is set)

    bool wanted() const { return !keyFile.isEmpty(); }
    // Whether a copy can be made: not encrypted, or with a key that can encrypt.
    bool usable() const { return !wanted() || key.problem == OpenPgp::KeyProblem::None; }
};

// Reads the setting and, when it names a file, the key in it. A relative
// path is taken from the directory of the settings file.
Encryption CurrentEncryption();

// What the floppy panel says under its instruction: for whom the copy is
// encrypted, or what is wrong with the key file; empty when copies are not
// encrypted.
QString EncryptionNotice(const Encryption& encryption);

// The message box text for a key file that cannot be used (lines broken by a
// carriage return), naming the file and the reason.
QString EncryptionProblemMessage(const Encryption& encryption);

// The name the copy of the package packageName has on the medium.
QString MediumName(const QString& packageName, const Encryption& encryption);

// The bytes the copy of the package at source takes on the medium: the
// package's own size, or that of the package encrypted (made for the
// purpose in workDirectory, the site's temp directory, and removed again).
// Empty when the copy is to be encrypted and cannot be now: its size is
// known only once the key file is fixed. An empty workDirectory stands for
// the system's temp directory, here and below.
std::optional<std::int64_t> SizeOnMedium(const QString& source, const QString& workDirectory);

enum class CopyResult
{
    Copied,       // the file is on the medium and reads back the same
    NotFound,     // the copy raised no error, yet no file of the name is there
    DriveError,   // the copy failed; errorNumber and description say why
    NotEncrypted, // the copy is to be encrypted and cannot be; description says why
};

// After a copy to a removable medium that the disk service manages, the
// medium is unmounted (and its drive powered off where it can be).
enum class Removal
{
    None,      // a directory: nothing to eject
    Removable, // unmounted: the disk can be pulled out
    InUse,     // something still holds it: it must be ejected first
};

struct CopyOutcome
{
    CopyResult result = CopyResult::Copied;
    int errorNumber = 0;
    QString description;
    bool writeProtected = false; // a drive error of a medium mounted read-only
    Removal removal = Removal::None;
};

// The number and description of a copy that did not read back the same: a
// device error, whose medium holds no copy afterwards.
inline constexpr int MismatchErrorNumber = ErrNo::DeviceIOError;
QString MismatchDescription();

// What the window says once the package is on the floppy.
QString CopiedMessage();

// What the window says under the success text about taking the disk out;
// the empty text when there is nothing to say.
QString RemovalMessage(const CopyOutcome& outcome);

// The file on the floppy: the drive letter, a colon, a backslash, the name.
QString FloppyDestination(const QString& driveLetter, const QString& packageName);

// Copies the file at source to the root of the drive driveLetter under
// packageName (encrypted, as <packageName>.gpg, when the settings say so),
// yields once to the window, and checks that the file is there. The letter is
// resolved once (Drives::Prepare), mounting a removable medium that is plugged
// in but not mounted, and the copy goes to that directory. The copy is
// flushed to the medium and read back; one that does not read back the same
// is removed and reported as a drive error. Then its checksum file is
// written, flushed and read back the same way; when that fails the copy is
// removed too. A full medium keeps no partial file. Both files are readable
// by their owner only where the medium keeps permissions. A verified copy on
// a removable medium of the disk service is followed by ejecting it (never a
// directory named in [Drives]). Its work files (the encrypted copy, the
// checksum) are made in workDirectory and removed again. Never raises: every
// failure is in the outcome.
CopyOutcome CopyToFloppy(const QString& source, const QString& packageName,
                         const QString& driveLetter, const QString& workDirectory);

// The message box text that explains an outcome (lines broken by a carriage
// return); the empty text for a copy that succeeded.
QString CopyMessage(const CopyOutcome& outcome);

// The status the floppy panel shows after a failed copy: "Error ..." when no
// file was found after a copy that raised nothing, "Floppy Drive Error ..."
// after a drive error, "Encryption Error ..." when the copy could not be
// encrypted; the empty text after a success.
QString CopyStatus(const CopyOutcome& outcome);

} // namespace FloppyCopy
