#include "platform/EventPump.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace EventPump {

namespace {
int g_blockers = 0;
}

void DoEvents()
{
    if (!QCoreApplication::instance())
        return;
    QCoreApplication::processEvents(g_blockers > 0 ? QEventLoop::ExcludeUserInputEvents
                                                   : QEventLoop::AllEvents);
}

InputBlocker::InputBlocker() { ++g_blockers; }
InputBlocker::~InputBlocker() { --g_blockers; }

} // namespace EventPump
