#include "wizard/FloppyCopy.h"

#include "platform/Drives.h"
#include "platform/EventPump.h"
#include "platform/FileSystem.h"
#include "platform/SettingNames.h"
#include "platform/SettingsStore.h"
#include "runtime/AppError.h"
#include "wizard/WizardLog.h"
#include "wizard/mdlGlobal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace FloppyCopy {

namespace {

const QString ChecksumSuffix = QStringLiteral(".sha256");
const QString EncryptedSuffix = QStringLiteral(".gpg");

// A private work directory in the site's temp directory (the system's when
// no site is known), removed with what it holds when it goes.
class Scratch
{
public:
    Scratch() : m_dir(base() + QStringLiteral("/.qtm-copy-XXXXXX"))
    {
        if (!m_dir.isValid())
            throw AppError(
                ErrNo::PathFileAccessError,
                QCoreApplication::translate("FloppyCopy", "Cannot make a work directory in %1: %2")
                    .arg(base(), m_dir.errorString()));
    }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    static QString base()
    {
        return mdlGlobal::strTempPath.isEmpty() ? QDir::tempPath() : mdlGlobal::strTempPath;
    }
    QTemporaryDir m_dir;
};

QString keyFilePath(const QString& setting)
{
    if (setting.trimmed().isEmpty())
        return QString();
    QString path = setting;
    if (path.startsWith(QStringLiteral("~/")))
        path = QDir::homePath() + path.mid(1);
    if (QDir::isRelativePath(path))
        path = QFileInfo(SettingsStore::SettingsFilePath(SettingNames::Wizard)).absolutePath() +
               QLatin1Char('/') + path;
    return QDir::cleanPath(path);
}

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

// Removes what an earlier copy left on the medium under name.
void removeFromMedium(const QString& drivePath)
{
    if (!FileSystem::Dir(drivePath).isEmpty())
        FileSystem::Kill(drivePath);
}

// The same, for a copy that failed: a failure to remove is logged, and the
// failure that called for the removal is what the operator is told.
void removeAfterFailure(const QString& drivePath)
{
    try {
        removeFromMedium(drivePath);
    } catch (const AppError& failure) {
        qCWarning(lcWizard, "removing %s after a failed copy: %d %s", qPrintable(drivePath),
                  failure.Number(), qPrintable(failure.Description()));
    }
}

// Writes name.sha256 beside the file name on the medium, in the form
// sha256sum -c reads, with the digest of the file as the medium holds it.
// False when it did not read back the same (it has been removed then).
bool writeChecksum(const Scratch& scratch, const QString& driveLetter, const QString& name)
{
    const QString onMedium = FloppyDestination(driveLetter, name);
    const QByteArray line =
        FileSystem::FileSha256(onMedium).toHex() + "  " + QFile::encodeName(name) + '\n';
    const QString local = scratch.filePath(name + ChecksumSuffix);
    QFile file(local);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(line) != line.size() ||
        !file.flush())
        throw AppError(ErrNo::PathFileAccessError,
                       QCoreApplication::translate("FloppyCopy", "Cannot write %1: %2")
                           .arg(local, file.errorString()));
    file.close();
    return FileSystem::FileCopyToDrive(local,
                                       FloppyDestination(driveLetter, name + ChecksumSuffix));
}

} // namespace

Encryption CurrentEncryption()
{
    Encryption encryption;
    encryption.keyFile = keyFilePath(SettingsStore::GetSetting(
        SettingNames::Wizard, SettingNames::DeliverySection, SettingNames::EncryptTo, QString()));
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

QString MediumName(const QString& packageName, const Encryption& encryption)
{
    return encryption.wanted() ? packageName + EncryptedSuffix : packageName;
}

std::optional<std::int64_t> SizeOnMedium(const QString& source)
{
    const Encryption encryption = CurrentEncryption();
    if (!encryption.wanted())
        return FileSystem::FileLen(source);
    if (!encryption.usable()) {
        qCWarning(lcWizard, "the size of the encrypted package is not known: %s",
                  qPrintable(EncryptionNotice(encryption)));
        return std::nullopt;
    }
    const Scratch scratch;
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

QString FloppyDestination(const QString& driveLetter, const QString& packageName)
{
    return driveLetter + QStringLiteral(":\\") + packageName;
}

CopyOutcome CopyToFloppy(const QString& source, const QString& packageName,
                         const QString& driveLetter)
{
    QString destination = FloppyDestination(driveLetter, packageName);
    try {
        Encryption encryption = CurrentEncryption();
        if (!encryption.usable())
            return {CopyResult::NotEncrypted, 0, EncryptionProblemMessage(encryption)};
        const Scratch scratch;
        const QString name = MediumName(packageName, encryption);
        QString copied = source;
        if (encryption.wanted()) {
            copied = scratch.filePath(name);
            encryption.key = OpenPgp::EncryptFile(encryption.keyFile, source, copied);
            if (!encryption.usable())
                return {CopyResult::NotEncrypted, 0, EncryptionProblemMessage(encryption)};
        }
        destination = FloppyDestination(driveLetter, name);
        // A checksum an earlier copy left would not match this copy; a plain
        // copy of the package must not travel beside the encrypted one.
        removeFromMedium(FloppyDestination(driveLetter, name + ChecksumSuffix));
        if (encryption.wanted()) {
            removeFromMedium(FloppyDestination(driveLetter, packageName));
            removeFromMedium(FloppyDestination(driveLetter, packageName + ChecksumSuffix));
        }

        const bool same = FileSystem::FileCopyToDrive(copied, destination);
        EventPump::DoEvents();
        if (!same)
            return {CopyResult::DriveError, MismatchErrorNumber, MismatchDescription()};
        if (FileSystem::Dir(destination).isEmpty())
            return {CopyResult::NotFound, 0, QString()};
        bool checksumSame = false;
        try {
            checksumSame = writeChecksum(scratch, driveLetter, name);
        } catch (const AppError&) {
            // A copy without its checksum is not sent: the medium keeps neither.
            removeAfterFailure(destination);
            throw;
        }
        if (!checksumSame) {
            removeAfterFailure(destination);
            return {CopyResult::DriveError, MismatchErrorNumber, MismatchDescription()};
        }
        return {CopyResult::Copied, 0, QString()};
    } catch (const AppError& error) {
        if (error.Number() == ErrNo::DiskFull) {
            // The copy has taken its partial file away already, as a rule.
            removeAfterFailure(destination);
            removeAfterFailure(destination + ChecksumSuffix);
        }
        return {CopyResult::DriveError, error.Number(), error.Description()};
    }
}

QString CopyMessage(const CopyOutcome& outcome)
{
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
    return QCoreApplication::translate("FloppyCopy", "Floppy Drive Error ...");
}

} // namespace FloppyCopy
