#include "platform/EventPump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>

namespace EventPump {

namespace {
int g_blockers = 0;
constexpr int PassLimitMs = 200;
} // namespace

void DoEvents()
{
    if (!QCoreApplication::instance())
        return;
    // Everything that is pending now, not just one batch; the time limit keeps
    // a source that never runs dry (a zero timer) from holding the caller.
    QCoreApplication::processEvents(
        g_blockers > 0 ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents, PassLimitMs);
}

InputBlocker::InputBlocker()
{
    ++g_blockers;
}
InputBlocker::~InputBlocker()
{
    // The event loop may not look at held-back input again until something
    // wakes it; without this a key pressed during the run could wait for the
    // next mouse move.
    if (--g_blockers == 0) {
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->wakeUp();
    }
}

} // namespace EventPump
