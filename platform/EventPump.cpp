#include "platform/EventPump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace EventPump {

namespace {
constexpr int PassLimitMs = 200;
} // namespace

void DoEvents()
{
    if (!QCoreApplication::instance())
        return;
    // Everything that is pending now, not just one batch; the time limit keeps
    // a source that never runs dry (a zero timer) from holding the caller.
    QCoreApplication::processEvents(QEventLoop::AllEvents, PassLimitMs);
}

void Wait(int milliseconds)
{
    if (!QCoreApplication::instance()) {
        QThread::msleep(static_cast<unsigned long>(milliseconds));
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace EventPump
