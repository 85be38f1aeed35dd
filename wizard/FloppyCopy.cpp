/*
 * Copies a package onto a floppy or other removable medium, and turns each way the copy can end
 * into the text the window shows. CopyToFloppy first reads the encryption setting through
 * CurrentEncryption and, when a key file is named, encrypts the package into a Scratch directory.
 * Only then does it resolve the drive, clear files that an earlier copy left, copy the file, check
 * it and write its checksum beside it. A failure anywhere is caught, turned into a CopyOutcome by
 * failedCopy, and the medium is unmounted again if it was mounted for this copy. CopyMessage and
 * CopyStatus then read only the outcome, so they can be called after the medium is gone.
 */
#include "wizard/FloppyCopy.h"

#include "platform/Drives.h"
#include "platform/EventPump.h"
#include "platform/FileSystem.h"
#include "platform/RemovableMedia.h"
#include "platform/SettingNames.h"
#include "platform/SettingsStore.h"
#include "runtime/AppError.h"
#include "wizard/WizardLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace FloppyCopy {

namespace {

// Added to the copy's medium name for its checksum file, and also used to find stale checksums
// that must be removed before a new copy.
const QString ChecksumSuffix = QStringLiteral(".sha256");
const QString EncryptedSuffix = QStringLiteral(".gpg");

// A private work directory in workDirectory (the system's temp directory
// when that is empty), removed with what it holds when it goes.
class Scratch
{
public:
    // QTemporaryDir replaces the XXXXXX with random characters. A directory that cannot be made
    // raises here; inside CopyToFloppy that error becomes a DriveError outcome.
    explicit Scratch(const QString& workDirectory)
        : m_base(workDirectory.isEmpty() ? QDir::tempPath() : workDirectory),
          m_dir(m_base + QStringLiteral("/.qtm-copy-XXXXXX"))
    {
        if (!m_dir.isValid())
            throw AppError(
                ErrNo::PathFileAccessError,
                QCoreApplication::translate("FloppyCopy", "Cannot make a work directory in %1: %2")
                    .arg(m_base, m_dir.errorString()));
    }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    QString m_base;
    // Declared after m_base because members are initialised in declaration order: m_dir's template
    // is built from m_base. QTemporaryDir deletes the directory and its files when it is
    // destroyed, so every work file lasts only as long as the Scratch.
    QTemporaryDir m_dir;
};

// Blank text gives the empty path, which means copies are not encrypted. Only the blank test
// trims; the setting itself is used as written. Example: "keys/office.asc", with the settings file
// in /etc/wizard, becomes /etc/wizard/keys/office.asc.
QString keyFilePath(const QString& setting)
{
    if (setting.trimmed().isEmpty())
        return QString();
    QString path = setting;
    // mid(1) keeps the slash, so "~/k.asc" becomes the home directory followed by "/k.asc".
    if (path.startsWith(QStringLiteral("~/")))
        path = QDir::homePath() + path.mid(1);
    if (QDir::isRelativePath(path))
        path = QFileInfo(SettingsStore::SettingsFilePath(SettingNames::Wizard)).absolutePath() +
               QLatin1Char('/') + path;
    return QDir::cleanPath(path);
}

// Returns the phrase that completes "the key file %1 %2." in the notices below. A key with no
// problem gives the empty text.
QString problemReason(const OpenPgp::KeyInfo& key)
{
    using OpenPgp::KeyProblem;
    switch (key.problem) {
    case KeyProblem::None:
        break;
    case KeyProblem::Missing:
        return QCoreApplication::translate("FloppyCopy", "does not exist");
    case KeyProblem::Unreadable:
        return QCoreApplication::translate("FloppyCopy", "cannot be read (%1)").arg(key.detail);
    case KeyProblem::NoPublicKey:
        return QCoreApplication::translate("FloppyCopy", "holds no OpenPGP public key");
    case KeyProblem::SecretKey:
        return QCoreApplication::translate(
            "FloppyCopy", "holds a private key; the site needs the office's public key only");
    case KeyProblem::SeveralKeys:
        return QCoreApplication::translate(
            "FloppyCopy", "holds more than one key; it must hold the office's key alone");
    case KeyProblem::Expired:
        // The expiry date is shown as a UTC calendar date in ISO form; when it is unknown, a
        // sentence without a date is used.
        return key.expired.isValid()
                   ? QCoreApplication::translate("FloppyCopy", "holds a key that expired on %1")
                         .arg(key.expired.toUTC().date().toString(Qt::ISODate))
                   : QCoreApplication::translate("FloppyCopy", "holds a key that has expired");
    case KeyProblem::Revoked:
        return QCoreApplication::translate("FloppyCopy", "holds a key that has been revoked");
    case KeyProblem::CannotEncrypt:
        return QCoreApplication::translate("FloppyCopy",
                                           "holds a key that cannot be used to encrypt");
    case KeyProblem::EngineFailed:
        return QCoreApplication::translate("FloppyCopy", "could not be used with GnuPG (%1)")
            .arg(key.detail);
    }
    return QString();
}

// Removes what an earlier copy left on the medium at path.
void removeFromMedium(const QString& path)
{
    // Kill runs only when Dir finds the file, so a path that is absent is not an error. A failed
    // Kill raises AppError to the caller.
    if (!FileSystem::Dir(path).isEmpty())
        FileSystem::Kill(path);
}

// The same, for a copy that failed: a failure to remove is logged, and the
// failure that called for the removal is what the operator is told.
void removeAfterFailure(const QString& path)
{
    // Swallowing the error here keeps the first failure as the one that is reported.
    try {
        removeFromMedium(path);
    } catch (const AppError& failure) {
        qCWarning(lcWizard, "removing %s after a failed copy: %d %s", qPrintable(path),
                  failure.Number(), qPrintable(failure.Description()));
    }
}

// Writes <name>.sha256 beside the copy on the medium, in the form
// sha256sum -c reads, with the digest of the file as the medium holds it.
// False when it did not read back the same (it has been removed then).
bool writeChecksum(const Scratch& scratch, const Drives::Location& copy)
{
    // The digest is taken from the file as the medium holds it, not from the source, so the
    // checksum vouches for what was written. The hex digest, two spaces and the name form the line
    // that sha256sum -c expects.
    const QByteArray line = FileSystem::FileSha256(copy.filePath()).toHex() + "  " +
                            QFile::encodeName(copy.name) + '\n';
    const QString local = scratch.filePath(copy.name + ChecksumSuffix);
    QFile file(local);
    // NewOnly refuses a file that already exists. Each Scratch is new, so the name is free in it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(line) != line.size() ||
        !file.flush())
        throw AppError(ErrNo::PathFileAccessError,
                       QCoreApplication::translate("FloppyCopy", "Cannot write %1: %2")
                           .arg(local, file.errorString()));
    file.close();
    // The checksum is written locally first and then goes through the same copy-and-compare as the
    // package; the result is that comparison.
    return FileSystem::FileCopyToDirectory(local, copy.directory, copy.name + ChecksumSuffix);
}

} // namespace

Encryption CurrentEncryption()
{
    Encryption encryption;
    // The setting is read again on every call, so a key file that has been fixed is picked up on
    // the next copy.
    encryption.keyFile = keyFilePath(SettingsStore::GetSetting(
        SettingNames::Wizard, SettingNames::DeliverySection, SettingNames::EncryptTo, QString()));
    // The key is read only when a file is named; usable() is true without encryption, whatever key
    // holds.
    if (encryption.wanted())
        encryption.key = OpenPgp::ReadKey(encryption.keyFile);
    return encryption;
}

QString EncryptionNotice(const Encryption& encryption)
{
    if (!encryption.wanted())
        return QString();
    if (!encryption.usable())
        return QCoreApplication::translate("FloppyCopy",
                                           "The copy cannot be encrypted: the key file %1 %2.")
            .arg(encryption.keyFile, problemReason(encryption.key));
    return QCoreApplication::translate("FloppyCopy", "The copy is encrypted for %1 (key %2).")
        .arg(encryption.key.userId, encryption.key.keyId());
}

QString EncryptionProblemMessage(const Encryption& encryption)
{
    return QCoreApplication::translate("FloppyCopy",
                                       "The package cannot be encrypted for the office:\r"
                                       "the key file %1 %2.\r"
                                       "Nothing is copied until the key file is fixed.")
        .arg(encryption.keyFile, problemReason(encryption.key));
}

// Example: "December052026a.mdb" becomes "December052026a.mdb.gpg" when encrypting, and stays the
// same otherwise.
QString MediumName(const QString& packageName, const Encryption& encryption)
{
    return encryption.wanted() ? packageName + EncryptedSuffix : packageName;
}

std::optional<std::int64_t> SizeOnMedium(const QString& source, const QString& workDirectory)
{
    const Encryption encryption = CurrentEncryption();
    // Without encryption, the size on the medium is simply the source's length.
    if (!encryption.wanted())
        return FileSystem::FileLen(source);
    if (!encryption.usable()) {
        qCWarning(lcWizard, "the size of the encrypted package is not known: %s",
                  qPrintable(EncryptionNotice(encryption)));
        return std::nullopt;
    }
    // Encrypted output differs in size from its input, so the only way to know the size is to
    // encrypt a trial copy. The Scratch removes it on return.
    const Scratch scratch(workDirectory);
    const QString encrypted = scratch.filePath(QStringLiteral("package") + EncryptedSuffix);
    const OpenPgp::KeyInfo made = OpenPgp::EncryptFile(encryption.keyFile, source, encrypted);
    if (made.problem != OpenPgp::KeyProblem::None) {
        qCWarning(lcWizard, "the package could not be encrypted to measure it: %s",
                  qPrintable(problemReason(made)));
        return std::nullopt;
    }
    return FileSystem::FileLen(encrypted);
}

QString MismatchDescription()
{
    return QCoreApplication::translate("FloppyCopy",
                                       "The copy on the floppy does not match the package");
}

QString CopiedMessage()
{
    return QCoreApplication::translate("FloppyCopy",
                                       "The package was successfully copied to the floppy disk.");
}

QString RemovalMessage(const CopyOutcome& outcome)
{
    switch (outcome.removal) {
    case Removal::None:
        break;
    case Removal::Removable:
        return QCoreApplication::translate("FloppyCopy", "The disk can now be removed.");
    case Removal::InUse:
        return QCoreApplication::translate(
            "FloppyCopy", "The disk is still in use and must be ejected before it is removed.");
    }
    return QString();
}

QString FloppyDestination(const QString& driveLetter, const QString& packageName)
{
    // Example: "A" and "x.mdb" give "A:\x.mdb".
    return driveLetter + QStringLiteral(":\\") + packageName;
}

namespace {

// A medium mounted for a copy that failed is unmounted again, as it was
// found: the operator may take it out to try another.
void unmountAfterFailure(const Drives::Destination& destination)
{
    // Only a medium that Prepare mounted for this copy is unmounted; one that was already mounted
    // is left as it was.
    if (destination.mountedForCopy && RemovableMedia::System().unmount(destination.medium) !=
                                          RemovableMedia::UnmountResult::Unmounted)
        qCDebug(lcWizard, "%s stays mounted after the failed copy",
                qPrintable(destination.medium.device));
}

// The outcome of a copy that failed on the way: what the error says, and
// whether the medium is write-protected.
CopyOutcome failedCopy(const AppError& error, const Drives::Destination& destination, bool resolved)
{
    const QString written = destination.location.filePath();
    // The destination is used only after Prepare has returned, because before that it holds no
    // path. A partial file is removed only after a full disk.
    if (resolved && error.Number() == ErrNo::DiskFull) {
        try {
            if (!FileSystem::Dir(written).isEmpty())
                FileSystem::Kill(written);
        } catch (const AppError& failure) {
            // The copy has already taken its partial file away.
            qCDebug(lcWizard, "removing the partial copy %s: %d %s", qPrintable(written),
                    failure.Number(), qPrintable(failure.Description()));
        }
    }
    CopyOutcome failed{CopyResult::DriveError, error.Number(), error.Description()};
    // Write protection is reported only for a permission error on a directory that the media layer
    // finds read-only; any other permission error stays a plain drive error.
    failed.writeProtected = resolved && error.Number() == ErrNo::PermissionDenied &&
                            RemovableMedia::IsReadOnly(destination.location.directory);
    return failed;
}

} // namespace

CopyOutcome CopyToFloppy(const QString& source, const QString& packageName,
                         const QString& driveLetter, const QString& workDirectory)
{
    // Resolved once: every step below works on the same directory.
    Drives::Destination destination;
    bool resolved = false;
    CopyOutcome outcome;
    try {
        Encryption encryption = CurrentEncryption();
        // The key is checked before any drive is touched, so a bad key writes nothing to the
        // medium. That early return skips the unmount, since nothing has been mounted yet.
        if (!encryption.usable())
            return {CopyResult::NotEncrypted, 0, EncryptionProblemMessage(encryption)};
        const Scratch scratch(workDirectory);
        const QString name = MediumName(packageName, encryption);
        QString copied = source;
        if (encryption.wanted()) {
            copied = scratch.filePath(name);
            // The KeyInfo that EncryptFile returns replaces the key read earlier, so a failure
            // during encryption shows up through usable().
            encryption.key = OpenPgp::EncryptFile(encryption.keyFile, source, copied);
            if (!encryption.usable())
                return {CopyResult::NotEncrypted, 0, EncryptionProblemMessage(encryption)};
        }
        destination = Drives::Prepare(FloppyDestination(driveLetter, name));
        resolved = true;
        const Drives::Location& target = destination.location;
        // A checksum an earlier copy left would not match this copy; a plain
        // copy of the package must not travel beside the encrypted one.
        removeFromMedium(target.filePath() + ChecksumSuffix);
        if (encryption.wanted()) {
            const QString plain = target.directory + QLatin1Char('/') + packageName;
            removeFromMedium(plain);
            removeFromMedium(plain + ChecksumSuffix);
        }

        const bool same = FileSystem::FileCopyToDirectory(copied, target.directory, target.name);
        // Lets the window repaint once after a copy to a slow drive.
        EventPump::DoEvents();
        if (!same) {
            outcome = {CopyResult::DriveError, MismatchErrorNumber, MismatchDescription()};
        } else if (FileSystem::Dir(target.filePath()).isEmpty()) {
            outcome = {CopyResult::NotFound, 0, QString()};
        } else {
            bool checksumSame = false;
            try {
                checksumSame = writeChecksum(scratch, target);
            } catch (const AppError&) {
                // A copy without its checksum is not sent: the medium keeps neither.
                removeAfterFailure(target.filePath());
                // Rethrown to the outer catch, which turns it into a DriveError carrying the
                // checksum write's error number.
                throw;
            }
            // writeChecksum has already removed its own file in this case, and the package goes
            // with it, so the medium keeps neither.
            if (!checksumSame) {
                removeAfterFailure(target.filePath());
                outcome = {CopyResult::DriveError, MismatchErrorNumber, MismatchDescription()};
            }
        }
    } catch (const AppError& error) {
        outcome = failedCopy(error, destination, resolved);
    }
    // The outcome starts out as Copied, so reaching here unchanged means every check passed. The
    // Scratch was destroyed when the try block closed, so the work files are already gone.
    if (outcome.result != CopyResult::Copied) {
        unmountAfterFailure(destination);
        return outcome;
    }
    // The copy reads back the same: a medium of the disk service is
    // unmounted, and its drive powered off where it can be, so that it can be
    // pulled out. A directory is left as it is.
    if (destination.ejectAfterCopy) {
        RemovableMedia::Source& media = RemovableMedia::System();
        // Powering off is attempted only after a successful unmount, and only on hardware that
        // reports it can do so.
        if (media.unmount(destination.medium) == RemovableMedia::UnmountResult::Unmounted) {
            if (destination.medium.canPowerOff)
                media.powerOff(destination.medium);
            outcome.removal = Removal::Removable;
        } else {
            outcome.removal = Removal::InUse;
        }
    }
    return outcome;
}

QString CopyMessage(const CopyOutcome& outcome)
{
    // The result is checked first. Only a DriveError goes on to the write-protection and
    // error-number texts below.
    switch (outcome.result) {
    case CopyResult::Copied:
        return QString();
    case CopyResult::NotFound:
        return QCoreApplication::translate("FloppyCopy",
                                           "There was an error copying the database file to the\r"
                                           "floppy disk. Try another floppy, or exit out the\r"
                                           "application.");
    case CopyResult::NotEncrypted:
        return outcome.description;
    case CopyResult::DriveError:
        break;
    }
    // Checked before the error number, so a write-protected medium is named as such whatever
    // number the error carried.
    if (outcome.writeProtected)
        return QCoreApplication::translate("FloppyCopy", "The floppy is write-protected.\r\r%1  %2")
            .arg(QString::number(outcome.errorNumber), outcome.description);
    switch (outcome.errorNumber) {
    case ErrNo::DiskFull:
        return QCoreApplication::translate(
            "FloppyCopy", "There is not enough space on the floppy you inserted.\r"
                          "Make sure you have inserted a blank formatted disk, and try again.");
    case ErrNo::DeviceUnavailable:
        return QCoreApplication::translate("FloppyCopy",
                                           "Error accessing floppy drive. Make sure you entered\r"
                                           "the correct drive letter, and that the drive is\r"
                                           "free of errors.");
    case ErrNo::DiskNotReady:
        return QCoreApplication::translate(
            "FloppyCopy", "Error accessing floppy drive. Make sure you have inserted\r"
                          "a blank formatted disk, and try again.");
    // A read-back mismatch (MismatchErrorNumber) lands here, unless its number equals one of the
    // cases above, and shows MismatchDescription.
    default:
        return QCoreApplication::translate(
                   "FloppyCopy",
                   "Error accessing floppy drive. Error description is listed below.\r\r"
                   "%1  %2")
            .arg(QString::number(outcome.errorNumber), outcome.description);
    }
}

QString CopyStatus(const CopyOutcome& outcome)
{
    switch (outcome.result) {
    case CopyResult::Copied:
        return QString();
    case CopyResult::NotFound:
        return QCoreApplication::translate("FloppyCopy", "Error ...");
    case CopyResult::NotEncrypted:
        return QCoreApplication::translate("FloppyCopy", "Encryption Error ...");
    case CopyResult::DriveError:
        break;
    }
    // Reached only for DriveError, since every other result returns inside the switch.
    return QCoreApplication::translate("FloppyCopy", "Floppy Drive Error ...");
}

} // namespace FloppyCopy
