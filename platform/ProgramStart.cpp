/*
 * Starts a program detached, through a Starter a test can replace, and finds the first installed
 * system-information program on PATH.
 */
#include "platform/ProgramStart.h"

#include "runtime/AppError.h"

#include <QProcess>
#include <QStandardPaths>

namespace ProgramStart {

namespace {
Starter currentStarter;

bool StartDetached(const QString& program)
{
    // An empty name fails without an attempt, and no arguments are ever passed.
    return !program.isEmpty() && QProcess::startDetached(program, {});
}
} // namespace

void Shell(const QString& pathName)
{
    const bool started = currentStarter ? currentStarter(pathName) : StartDetached(pathName);
    // A refusal by the default or by a test starter raises the same FileNotFound error.
    if (!started)
        throw AppError::FromNumber(ErrNo::FileNotFound);
}

QString FindSystemInfoProgram()
{
    for (const QString& name : SystemInfoPrograms) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

void Hooks::setStarter(Starter starter)
{
    currentStarter = std::move(starter);
}

} // namespace ProgramStart
