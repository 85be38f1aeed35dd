#include "wizard/FloppyCopy.h"

#include "platform/Drives.h"
#include "platform/EventPump.h"
#include "platform/FileSystem.h"
#include "platform/RemovableMedia.h"
#include "runtime/AppError.h"
#include "wizard/WizardLog.h"

#include <QCoreApplication>

namespace FloppyCopy {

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
    return driveLetter + QStringLiteral(":\\") + packageName;
}

namespace {

// A medium mounted for a copy that failed is unmounted again, as it was
// found: the operator may take it out to try another.
void unmountAfterFailure(const Drives::Destination& destination)
{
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

} // namespace

CopyOutcome CopyToFloppy(const QString& source, const QString& packageName,
                         const QString& driveLetter)
{
    // Resolved once: every step below works on the same directory.
    Drives::Destination destination;
    bool resolved = false;
    CopyOutcome outcome;
    try {
        destination = Drives::Prepare(FloppyDestination(driveLetter, packageName));
        resolved = true;
        const Drives::Location& target = destination.location;
        const bool same = FileSystem::FileCopyToDirectory(source, target.directory, target.name);
        EventPump::DoEvents();
        if (!same)
            outcome = {CopyResult::DriveError, MismatchErrorNumber, MismatchDescription()};
        else if (FileSystem::Dir(target.filePath()).isEmpty())
            outcome = {CopyResult::NotFound, 0, QString()};
    } catch (const AppError& error) {
        outcome = failedCopy(error, destination, resolved);
    }
    if (outcome.result != CopyResult::Copied) {
        unmountAfterFailure(destination);
        return outcome;
    }
    // The copy reads back the same: a medium of the disk service is
    // unmounted, and its drive powered off where it can be, so that it can be
    // pulled out. A directory is left as it is.
    if (destination.ejectAfterCopy) {
        RemovableMedia::Source& media = RemovableMedia::System();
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
    switch (outcome.result) {
    case CopyResult::Copied:
        return QString();
    case CopyResult::NotFound:
        return QCoreApplication::translate("FloppyCopy",
                                           "There was an error copying the database file to the\r"
                                           "floppy disk. Try another floppy, or exit out the\r"
                                           "application.");
    case CopyResult::DriveError:
        break;
    }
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
    case CopyResult::DriveError:
        break;
    }
    return QCoreApplication::translate("FloppyCopy", "Floppy Drive Error ...");
}

} // namespace FloppyCopy
