#include "wizard/FloppyCopy.h"

#include "platform/Drives.h"
#include "platform/EventPump.h"
#include "platform/FileSystem.h"
#include "platform/RemovableMedia.h"
#include "runtime/AppError.h"
#include "wizard/WizardLog.h"

namespace FloppyCopy {

namespace {

const QChar CR(13);

} // namespace

QString MismatchDescription()
{
    return QStringLiteral("The copy on the floppy does not match the package");
}

QString CopiedMessage()
{
    return QStringLiteral("The package was successfully copied to the floppy disk.");
}

QString RemovalMessage(const CopyOutcome& outcome)
{
    switch (outcome.removal) {
    case Removal::None:
        break;
    case Removal::Removable:
        return QStringLiteral("The disk can now be removed.");
    case Removal::InUse:
        return QStringLiteral("The disk is still in use and must be ejected before it is removed.");
    }
    return QString();
}

QString FloppyDestination(const QString& driveLetter, const QString& packageName)
{
    return driveLetter + QStringLiteral(":\\") + packageName;
}

CopyOutcome CopyToFloppy(const QString& source, const QString& packageName,
                         const QString& driveLetter)
{
    // Resolved once: every step below works on the same directory.
    Drives::Destination destination;
    bool resolved = false;
    try {
        destination = Drives::Prepare(FloppyDestination(driveLetter, packageName));
        resolved = true;
        const Drives::Location& target = destination.location;
        const bool same = FileSystem::FileCopyToDirectory(source, target.directory, target.name);
        EventPump::DoEvents();
        if (!same)
            return {CopyResult::DriveError, MismatchErrorNumber, MismatchDescription()};
        if (FileSystem::Dir(target.filePath()).isEmpty())
            return {CopyResult::NotFound, 0, QString()};
        CopyOutcome copied{CopyResult::Copied, 0, QString()};
        if (destination.ejectAfterCopy) {
            copied.removal = RemovableMedia::System().eject(destination.medium) ==
                                     RemovableMedia::EjectResult::Removable
                                 ? Removal::Removable
                                 : Removal::InUse;
        }
        return copied;
    } catch (const AppError& error) {
        const QString written = destination.location.filePath();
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
        failed.writeProtected = resolved && error.Number() == ErrNo::PermissionDenied &&
                                RemovableMedia::IsReadOnly(destination.location.directory);
        return failed;
    }
}

QString CopyMessage(const CopyOutcome& outcome)
{
    switch (outcome.result) {
    case CopyResult::Copied:
        return QString();
    case CopyResult::NotFound:
        return QStringLiteral("There was an error copying the database file to the") + CR +
               QStringLiteral("floppy disk. Try another floppy, or exit out the") + CR +
               QStringLiteral("application.");
    case CopyResult::DriveError:
        break;
    }
    const QString numberAndDescription =
        QString::number(outcome.errorNumber) + QStringLiteral("  ") + outcome.description;
    if (outcome.writeProtected)
        return QStringLiteral("The floppy is write-protected.") + CR + CR + numberAndDescription;
    switch (outcome.errorNumber) {
    case ErrNo::DiskFull:
        return QStringLiteral("There is not enough space on the floppy you inserted.") + CR +
               QStringLiteral("Make sure you have inserted a blank formatted disk, and try again.");
    case ErrNo::DeviceUnavailable:
        return QStringLiteral("Error accessing floppy drive. Make sure you entered") + CR +
               QStringLiteral("the correct drive letter, and that the drive is") + CR +
               QStringLiteral("free of errors.");
    case ErrNo::DiskNotReady:
        return QStringLiteral("Error accessing floppy drive. Make sure you have inserted") + CR +
               QStringLiteral("a blank formatted disk, and try again.");
    default:
        return QStringLiteral("Error accessing floppy drive. Error description is listed below.") +
               CR + CR + numberAndDescription;
    }
}

QString CopyStatus(const CopyOutcome& outcome)
{
    switch (outcome.result) {
    case CopyResult::Copied:
        return QString();
    case CopyResult::NotFound:
        return QStringLiteral("Error ...");
    case CopyResult::DriveError:
        break;
    }
    return QStringLiteral("Floppy Drive Error ...");
}

} // namespace FloppyCopy
