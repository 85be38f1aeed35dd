/*
 * Runs its own executable as a child with --end-now so that ProcessEnd::EndNow ends a real
 * process, then checks from the parent what the child left behind. The child writes an empty mark
 * file into a temporary directory for each step it reaches. The parent then checks the exit
 * status, the exit code, the buffered standard output and which marks exist. main chooses the
 * child path before creating the Qt application, so the child never runs the test runner.
 */
#include "TestSupport.h"

#include "platform/ProcessEnd.h"

#include <QProcess>
#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The child's side of the process-end test: leaves a mark for every step
// that runs, then ends the process.
const char* g_markDir = nullptr;

// Creates or truncates an empty file named after the step; if open fails, no mark appears and no
// error is raised.
void mark(const char* what)
{
    const std::string path = std::string(g_markDir) + "/" + what;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0)
        ::close(fd);
}

struct MarksOnDestruction
{
    ~MarksOnDestruction() { mark("destructor"); }
};

// Registers an atexit handler and holds a static and a local object, all of which leave marks only
// if normal exit or stack unwinding runs; the parent expects none of them, nor the mark after
// EndNow.
int endNowChild(const char* mode, const char* markDir)
{
    g_markDir = markDir;
    std::atexit([] { mark("atexit"); });
    static MarksOnDestruction staticObject;
    MarksOnDestruction localObject;
    if (std::strcmp(mode, "handler-returns") == 0)
        ProcessEnd::setHandler([](int) {});
    std::fputs("said before the end", stdout); // buffered: no line break
    mark("before");
    // Both status-0 and handler-returns pass 0 here; the parent expects exit code 1 for the first
    // and a crash for the second.
    ProcessEnd::EndNow(std::strcmp(mode, "status-3") == 0 ? 3 : 0);
    mark("after");
    return 0;
}

} // namespace

class TestProcessEnd : public QObject
{
    Q_OBJECT
private slots:
    void endNowEndsAtOnce_data();
    void endNowEndsAtOnce();
};

// ---- process end ----------------------------------------------------------

void TestProcessEnd::endNowEndsAtOnce_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("crashes");
    QTest::addColumn<int>("status");
    QTest::newRow("status 0 becomes 1") << "status-0" << false << 1;
    QTest::newRow("status kept") << "status-3" << false << 3;
    QTest::newRow("handler that returns: aborted") << "handler-returns" << true << 0;
}

void TestProcessEnd::endNowEndsAtOnce()
{
    QFETCH(QString, mode);
    QFETCH(bool, crashes);
    QFETCH(int, status);
    QTemporaryDir marks;
    QProcess child;
    // The mode and the mark directory make four arguments in all, which is what the argc == 4
    // check in main picks out.
    child.start(QCoreApplication::applicationFilePath(), {"--end-now", mode, marks.path()});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus() == QProcess::CrashExit, crashes);
    if (!crashes) {
        QCOMPARE(child.exitCode(), status);
        QCOMPARE(child.readAllStandardOutput(), QByteArray("said before the end"));
    }
    QVERIFY(QFileInfo::exists(marks.path() + "/before"));
    for (const char* never : {"after", "destructor", "atexit"})
        QVERIFY2(!QFileInfo::exists(marks.path() + "/" + never), never);
}

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--end-now") == 0)
        return endNowChild(argv[2], argv[3]);
    QCoreApplication app(argc, argv);
    TestProcessEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_processend.moc"
