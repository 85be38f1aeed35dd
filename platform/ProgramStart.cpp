#include "platform/ProgramStart.h"

#include "runtime/AppError.h"

#include <QProcess>

namespace ProgramStart {

namespace {
Starter currentStarter;

bool StartDetached(const QString& program)
{
    return !program.isEmpty() && QProcess::startDetached(program, {});
}
} // namespace

void Shell(const QString& pathName)
{
    const bool started = currentStarter ? currentStarter(pathName) : StartDetached(pathName);
    if (!started)
        throw AppError::FromNumber(ErrNo::FileNotFound);
}

void Hooks::setStarter(Starter starter)
{
    currentStarter = std::move(starter);
}

} // namespace ProgramStart
