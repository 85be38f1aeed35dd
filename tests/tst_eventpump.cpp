/*
 * Checks that EventPump::DoEvents delivers events already waiting in the queue: a posted
 * QEvent::User must not reach the counter before the call, and must have reached it exactly once
 * afterwards.
 */
#include "platform/EventPump.h"

#include <QtTest>

class TestEventPump : public QObject
{
    Q_OBJECT
private slots:
    void doEventsProcessesPostedEvents();
};

// ---- event pump -----------------------------------------------------------

namespace {
class EventCounter : public QObject
{
public:
    int count = 0;

protected:
    bool event(QEvent* e) override
    {
        // Counts only User events and returns true to mark them handled; all other events pass to
        // QObject.
        if (e->type() == QEvent::User) {
            ++count;
            return true;
        }
        return QObject::event(e);
    }
};
} // namespace

void TestEventPump::doEventsProcessesPostedEvents()
{
    EventCounter counter;
    QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
    QCOMPARE(counter.count, 0);
    EventPump::DoEvents();
    QCOMPARE(counter.count, 1);
}

QTEST_GUILESS_MAIN(TestEventPump)
#include "tst_eventpump.moc"
