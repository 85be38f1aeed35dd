#include "wizard/FloppyCopy.h"

#include "platform/Drives.h"
#include "platform/EventPump.h"
#include "platform/FileSystem.h"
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

QString FloppyDestination(const QString& driveLetter, const QString& packageName)
{
    return driveLetter + QStringLiteral(":\\") + packageName;
}

CopyOutcome CopyToFloppy(const QString& source, const QString& packageName,
                         const QString& driveLetter)
{
    const QString destination = FloppyDestination(driveLetter, packageName);
    try {
        const bool same = FileSystem::FileCopyToDrive(source, destination);
        EventPump::DoEvents();
        if (!same)
            return {CopyResult::DriveError, MismatchErrorNumber, MismatchDescription()};
        if (FileSystem::Dir(destination).isEmpty())
            return {CopyResult::NotFound, 0, QString()};
        return {CopyResult::Copied, 0, QString()};
    } catch (const AppError& error) {
        if (error.Number() == ErrNo::DiskFull) {
            try {
                if (!FileSystem::Dir(destination).isEmpty())
                    FileSystem::Kill(destination);
            } catch (const AppError& failure) {
                // The copy has already taken its partial file away.
                qCDebug(lcWizard, "removing the partial copy %s: %d %s", qPrintable(destination),
                        failure.Number(), qPrintable(failure.Description()));
            }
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
    case CopyResult::DriveError:
        break;
    }
    return QCoreApplication::translate("FloppyCopy", "Floppy Drive Error ...");
}

} // namespace FloppyCopy
