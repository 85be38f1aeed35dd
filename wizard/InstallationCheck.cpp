/*
 * Finds where the database system is installed by reading its uninstall command from the Windows
 * registry, then checks that the directory exists. GetInstallPath opens the uninstall key, reads
 * the command, and cuts the directory out of it. InstallationMissing turns a registry failure or a
 * missing directory into text on the startup view. Errors raised on the way go to ReportError.
 */
#include "wizard/InstallationCheck.h"

#include "platform/FileSystem.h"
#include "platform/Registry.h"
#include "runtime/AppError.h"
#include "wizard/ReportError.h"

#include "runtime/VbConvert.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <cstdint>

namespace {

const QByteArray UninstallKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ZVK QTM Database System";
const QByteArray UninstallValue = "UninstallString";
constexpr std::uint32_t KEY_ALL_ACCESS = 0xF003F;
constexpr int BufferLength = 255;

// The first count characters; a negative count is an invalid argument.
QString Left(const QString& text, qsizetype count)
{
    // indexOf gives -1 when "INSTALL.LOG" is absent from the command, so that case raises here.
    if (count < 0)
        throw AppError::FromNumber(ErrNo::InvalidProcedureCall);
    return text.left(count);
}

} // namespace

QString GetInstallPath(long& status)
{
    try {
        // The 255 blank bytes are the value's buffer; size passes in their number and receives the
        // number of bytes the registry wrote.
        QByteArray buffer(BufferLength, ' ');
        std::uint32_t size = static_cast<std::uint32_t>(buffer.size());

        Registry::HKEY key = 0;
        // The key is closed when the reading is over, whichever way it ends.
        const auto closeKey = qScopeGuard([&key] {
            if (key != 0)
                Registry::RegCloseKey(key);
        });
        status = Registry::RegOpenKeyExA(Registry::HKEY_LOCAL_MACHINE, UninstallKey, 0,
                                         KEY_ALL_ACCESS, &key);
        if (status != Registry::ERROR_SUCCESS)
            return QString();

        std::uint32_t type = 0;
        status = Registry::RegQueryValueExA(key, UninstallValue, 0, &type, buffer.data(), &size);
        if (status != Registry::ERROR_SUCCESS)
            return QString();

        // size counts the terminating zero.
        if (size == 0)
            throw AppError::FromNumber(ErrNo::InvalidProcedureCall);
        // Example: "uninst.exe C:\App\INSTALL.LOG" becomes "C:\App\INSTALL.LOG" after the first
        // blank, and Left up to index 7 gives "C:\App\".
        QString command = Trim(QString::fromLocal8Bit(buffer.left(size - 1)));

        const qsizetype blank = command.indexOf(QLatin1Char(' '));
        if (blank >= 0)
            command = command.mid(blank + 1);

        return Left(command, command.indexOf(QStringLiteral("INSTALL.LOG")));
    } catch (const AppError& error) {
        ReportError(error);
    }
}

bool InstallationMissing(QString& directory, IStartupView& view)
{
    try {
        long status = 0;
        directory = GetInstallPath(status);
        // Any nonzero status means the key or the value could not be read; directory is then
        // empty.
        if (status != 0) {
            view.SetErrMsgCaption(QCoreApplication::translate(
                "InstallationCheck",
                "An install of the ZVK QTM Database System was not found.\r\r"
                "To correct this problem, re-install the database system. The setup program, "
                "zoVevUd.exe can be found on your CD."));
            return true;
        }
        // Dir with vbDirectory returns empty text when there is no directory at that path.
        if (FileSystem::Dir(directory, FileSystem::vbDirectory).isEmpty()) {
            view.SetErrMsgCaption(QCoreApplication::translate(
                "InstallationCheck",
                "ZVK QTM Database System was not found in the expected place.\r\r"
                "To correct this problem, re-install the database system."
                "The setup program, zoVevUd.exe can be found on your CD."));
            return true;
        }
        return false;
    } catch (const AppError& error) {
        ReportError(error);
    }
}
