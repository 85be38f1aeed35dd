/*
 * Checks that Clock::Now gives a set source's time, and then the system time once the source is
 * cleared.
 */
#include "TestSupport.h"

#include "platform/Clock.h"

#include <QtTest>

class TestClock : public QObject
{
    Q_OBJECT
private slots:
    void clockSource();
};

// ---- clock ----------------------------------------------------------------

void TestClock::clockSource()
{
    TestEnv env;
    const QDateTime fixed(QDate(2026, 12, 5), QTime(23, 59, 58));
    Clock::setSource([&] { return fixed; });
    QCOMPARE(Clock::Now(), fixed);
    Clock::setSource({});
    // std::abs makes a clock that runs either ahead or behind fail alike, once it is five seconds
    // off or more.
    const qint64 drift = std::abs(Clock::Now().secsTo(QDateTime::currentDateTime()));
    QVERIFY(drift < 5);
}

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
