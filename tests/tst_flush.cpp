#include "SiteFixture.h"
#include "Sql.h"
#include "TestSupport.h"
#include "WizardRun.h"

#include "engine/DaoEngine.h"
#include "platform/FileReplace.h"
#include "platform/FileSystem.h"
#include "runtime/AppError.h"
#include "wizard/mdlGlobal.h"

#include <QDir>
#include <QtTest>

#include <cerrno>

namespace {

using FileSystem::FlushStep;

// Makes the flush of the given kind numbered `which` (from 1) fail with err;
// every flush runs otherwise.
void FailFlush(FlushStep step, int which, int err)
{
    auto seen = std::make_shared<int>(0);
    FileSystem::setFlushHook([=](FlushStep s) {
        if (s != step)
            return 0;
        return ++*seen == which ? err : 0;
    });
}

QStringList Entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// Every flush to the device is checked: a file or a name that may not be on
// the device is a failure, never a success.
class TestFlush : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void replaceFile_data();
    void replaceFile();
    void newFileCopy_data();
    void newFileCopy();
    void compaction();
    void startUpStopsAtAFailedFlush_data();
    void startUpStopsAtAFailedFlush();
};

void TestFlush::cleanup()
{
    FileSystem::setFlushHook({});
}

void TestFlush::replaceFile_data()
{
    QTest::addColumn<FlushStep>("step");
    QTest::addColumn<int>("err");
    QTest::addColumn<int>("number");
    QTest::addColumn<QByteArray>("left"); // what the target holds afterwards
    QTest::newRow("the new file") << FlushStep::File << EIO << ErrNo::DeviceIOError
                                  << QByteArray("old");
    QTest::newRow("the new file, disk full")
        << FlushStep::File << ENOSPC << ErrNo::DiskFull << QByteArray("old");
    // The rename is done: the new file is in place, but it may not be on the
    // device, which is reported.
    QTest::newRow("the name") << FlushStep::Directory << EIO << ErrNo::DeviceIOError
                              << QByteArray("new");
}

void TestFlush::replaceFile()
{
    QFETCH(FlushStep, step);
    QFETCH(int, err);
    QFETCH(int, number);
    QFETCH(QByteArray, left);
    TestEnv env;
    WriteTestFile(env.path("target.mdb"), "old");
    WriteTestFile(env.path("new.mdb"), "new");
    FailFlush(step, 1, err);
    QCOMPARE(ErrorNumberOf([&] { ReplaceFile(env.path("new.mdb"), env.path("target.mdb")); }),
             number);
    QCOMPARE(ReadTestFile(env.path("target.mdb")), left);

    FileSystem::setFlushHook({});
    if (left == "old") {
        ReplaceFile(env.path("new.mdb"), env.path("target.mdb"));
        QCOMPARE(ReadTestFile(env.path("target.mdb")), QByteArray("new"));
    }
}

void TestFlush::newFileCopy_data()
{
    QTest::addColumn<FlushStep>("step");
    QTest::newRow("the copy") << FlushStep::File;
    QTest::newRow("its name") << FlushStep::Directory;
}

void TestFlush::newFileCopy()
{
    QFETCH(FlushStep, step);
    TestEnv env;
    QDir().mkpath(env.path("data"));
    WriteTestFile(env.path("src.mdb"), QByteArray(100000, 'p'));
    FailFlush(step, 1, EIO);
    QCOMPARE(ErrorNumberOf(
                 [&] { FileSystem::FileCopyNew(env.path("src.mdb"), env.path("data/new.mdb")); }),
             ErrNo::DeviceIOError);
    // A copy whose contents may not be on the device is not left behind.
    if (step == FlushStep::File)
        QCOMPARE(Entries(env.path("data")), QStringList());
}

void TestFlush::compaction()
{
    TestEnv env;
    SiteFixture site(env, SiteFixture::smallSite());
    const QByteArray before = FileHash(site.templateDb());
    const QString destination = env.path("compacted.mdb");
    FailFlush(FlushStep::File, 1, EIO);
    DBEngine engine;
    const int number =
        ErrorNumberOf([&] { engine.CompactDatabase(site.templateDb(), destination); });
    QCOMPARE(number, ErrNo::DeviceIOError);
    QVERIFY(!QFileInfo::exists(destination));
    QCOMPARE(FileHash(site.templateDb()), before);

    FileSystem::setFlushHook({});
    engine.CompactDatabase(site.templateDb(), destination);
    QVERIFY(QFileInfo(destination).size() > 0);
}

void TestFlush::startUpStopsAtAFailedFlush_data()
{
    // Preparing the template flushes the compacted copy once, before it
    // takes the template's name, then the name.
    QTest::addColumn<FlushStep>("step");
    QTest::addColumn<int>("which");
    QTest::newRow("the compacted copy") << FlushStep::File << 1;
    QTest::newRow("the template's name") << FlushStep::Directory << 1;
}

void TestFlush::startUpStopsAtAFailedFlush()
{
    QFETCH(FlushStep, step);
    QFETCH(int, which);
    TestEnv env;
    SiteFixture site(env, SiteFixture::smallSite());
    FailFlush(step, which, EIO);
    QVERIFY(EndsProcess([] {
        mdlGlobal state;
        StartWizard(state);
    }));
    QVERIFY(LastMessage().startsWith("An error has occurred."));
    QVERIFY(LastMessage().endsWith(" 57  Device I/O error"));
    // The template's path holds a whole template, the old one or the new.
    QCOMPARE(Sql::Count(site.templateDb(), "tblCandidate"), 0);
}

QTEST_GUILESS_MAIN(TestFlush)
#include "tst_flush.moc"
