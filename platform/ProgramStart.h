#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Starting another program that runs on by itself (the system-information
// program of the About box). Nothing waits for it.
namespace ProgramStart {

// Starts the program at pathName, a program file with no arguments, as a
// process of its own. Raises AppError 53 "File not found" when it cannot be
// started.
void Shell(const QString& pathName);

// The desktops' system-information programs, in the order they are looked
// for: GNOME's, KDE's, the desktop-neutral HardInfo, MATE's.
inline const QStringList SystemInfoPrograms = {
    QStringLiteral("gnome-system-monitor"), QStringLiteral("kinfocenter"),
    QStringLiteral("hardinfo"), QStringLiteral("mate-system-monitor")};

// The full path of the first of SystemInfoPrograms that is an executable file
// in a directory of PATH; empty when none is installed.
QString FindSystemInfoProgram();

// The starter returns false when the program could not be started. The
// default starts a detached process.
using Starter = std::function<bool(const QString& program)>;

// Where a test records what would be started instead of starting it. Only a
// subclass installs a starter (the tests' MockProgramStart).
class Hooks
{
protected:
    static void setStarter(Starter starter); // an empty starter restores the default
};

} // namespace ProgramStart
