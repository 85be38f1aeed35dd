// A packaging run killed at any moment loses nothing: either the log row
// exists and its package holds every row up to its marks, or there is no log
// row and the next start selects the same rows again. The run is the real
// program (qtm-test-packager: the window loads, Begin is pressed) in a
// process of its own, ended with SIGKILL.
#include "SiteFixture.h"
#include "Sql.h"
#include "TestSupport.h"
#include "WizardRun.h"

#include "wizard/mdlGlobal.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// Rows already packaged by an earlier run (the marks of the site's log row)
// and rows in all.
constexpr int kCandMark = 2000, kTestMark = 5000, kQtmMark = 1000;
constexpr int kCandidates = 15000, kTests = 40000, kQtmTests = 15000;

const QString kLastLogRow = QStringLiteral(
    "SELECT cand_id_end, test_id_end, qtm_id_end FROM tblTransactionLog ORDER BY tr_id DESC "
    "LIMIT 1");

struct Outcome
{
    bool killed = false;
    qint64 atMs = 0;
    QByteArray output;
};

// A journal that SQLite rolls back when the file is next opened: it begins
// with the journal's magic number, written once the journal is synced and
// before the first page of the database changes.
bool HotJournal(const QString& database)
{
    QFile journal(database + QStringLiteral("-journal"));
    static const QByteArray magic = QByteArray::fromHex("d9d505f920a163d7");
    return journal.open(QIODevice::ReadOnly) && journal.read(8) == magic;
}

} // namespace

class TestCrashSafety : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void killedAtAnyMoment_data();
    void killedAtAnyMoment();
    void killWhileThePackageIsFilled();
    void killJustAfterThePackageIsNamed();
    void completedRunIsWholeAndNothingIsLeft();
    void cleanupTestCase();

private:
    void restoreSite();
    QString package() const; // the package in the Repository, empty when none
    // Runs the packager (with arguments) until killNow says to kill it.
    // paused, when given, turns true once the packager says it stands still.
    Outcome run(const std::function<bool(qint64 ms)>& killNow, const QStringList& arguments = {},
                bool* paused = nullptr);
    void checkNothingLost(const Outcome& outcome);

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<SiteFixture> m_site;
    QString m_pristine;
    QStringList m_candidateSsNos; // the new rows, as the package must hold them
    QStringList m_testSsNos;      // new tests, then new QTM tests
    QString m_marks;              // the greatest ids, as the log row must hold them
    qint64 m_logRows = 0;
    qint64 m_fullRunMs = 0;
    int m_logged = 0, m_emptyPackages = 0, m_fullPackagesUnlogged = 0, m_noPackage = 0;
    int m_hotJournals = 0;
};

void TestCrashSafety::initTestCase()
{
    m_env = std::make_unique<TestEnv>();
    SiteMaker::Options options;
    options.candidates = kCandidates;
    options.tests = kTests;
    options.qtmTests = kQtmTests;
    options.logRows = {
        {QDateTime(QDate(2026, 11, 2), QTime(8, 15)), kCandMark, kTestMark, kQtmMark}};
    m_site = std::make_unique<SiteFixture>(*m_env, options);

    m_pristine = m_env->path(QStringLiteral("pristine"));
    QVERIFY(QDir().mkpath(m_pristine + "/package"));
    QVERIFY(QFile::copy(m_site->localDb(), m_pristine + "/dbLocal.mdb"));
    QVERIFY(QFile::copy(m_site->templateDb(), m_pristine + "/package/dbDistribute.mdb"));

    const QString local = m_site->localDb();
    m_logRows = Sql::Count(local, "tblTransactionLog");
    m_candidateSsNos = Sql::Rows(local, QStringLiteral("SELECT ss_no FROM tblCandidate WHERE "
                                                       "candidate_id > %1 ORDER BY candidate_id")
                                            .arg(kCandMark));
    m_testSsNos =
        Sql::Rows(local, QStringLiteral("SELECT ss_no FROM tblTest WHERE test_id > %1 ORDER BY "
                                        "test_id")
                             .arg(kTestMark)) +
        Sql::Rows(local, QStringLiteral("SELECT ss_no FROM tblQtmTest WHERE test_id > %1 ORDER "
                                        "BY test_id")
                             .arg(kQtmMark));
    m_marks = Sql::Rows(local, "SELECT (SELECT max(candidate_id) FROM tblCandidate), (SELECT "
                               "max(test_id) FROM tblTest), (SELECT max(test_id) FROM tblQtmTest)")
                  .value(0);
    QCOMPARE(m_candidateSsNos.size(), kCandidates - kCandMark);
    QCOMPARE(m_testSsNos.size(), kTests - kTestMark + kQtmTests - kQtmMark);

    QVERIFY2(QFile::exists(QString::fromLocal8Bit(qgetenv("QTM_TEST_BINARY_DIR")) +
                           "/tests/qtm-test-packager"),
             "QTM_TEST_BINARY_DIR must name the build directory holding tests/qtm-test-packager");

    // One run to its end sets the time scale of the kills.
    const Outcome full = run([](qint64) { return false; });
    QVERIFY(!full.killed);
    checkNothingLost(full);
    if (QTest::currentTestFailed())
        return;
    m_fullRunMs = full.atMs;
    qInfo("a full packaging run of %lld rows takes %lld ms",
          qint64(m_candidateSsNos.size() + m_testSsNos.size()), m_fullRunMs);
}

void TestCrashSafety::killedAtAnyMoment_data()
{
    QTest::addColumn<double>("fraction");
    for (int i = 0; i < 10; ++i) {
        const double fraction = 0.05 + 0.1 * i;
        QTest::addRow("at %d%% of a run", int(fraction * 100)) << fraction;
    }
}

void TestCrashSafety::killedAtAnyMoment()
{
    QFETCH(double, fraction);
    const qint64 delay = qint64(fraction * double(m_fullRunMs));
    const Outcome outcome = run([delay](qint64 ms) { return ms >= delay; });
    checkNothingLost(outcome);
}

// Killed while the rows go into the package: the run stands still once the
// progress bar is between its ends, with the work file in the archive. No
// file has the package's name, and the next start selects the same rows.
void TestCrashSafety::killWhileThePackageIsFilled()
{
    const QString repository = m_site->repository();
    bool filling = false;
    QStringList workFiles;
    const Outcome outcome = run(
        [&](qint64) {
            if (!filling)
                return false;
            workFiles =
                QDir(repository + QStringLiteral("/.qtm-unfinished"))
                    .entryList({QStringLiteral(".qtm-unfinished-*")}, QDir::Files | QDir::Hidden);
            return true;
        },
        {QStringLiteral("--pause-in-fill")}, &filling);
    QVERIFY(outcome.killed);
    QVERIFY2(outcome.output.contains("FILLING"), outcome.output.constData());
    QCOMPARE(workFiles.size(), 1); // the package was being filled
    QCOMPARE(package(), QString());
    QCOMPARE(QDir(repository).entryList({QStringLiteral("*.mdb*")}, QDir::Files | QDir::Hidden),
             QStringList());
    checkNothingLost(outcome);
}

// Killed the moment the package has its name: the log row is being written
// or about to be. The package is complete whichever it is.
void TestCrashSafety::killJustAfterThePackageIsNamed()
{
    const QString repository = m_site->repository();
    bool caught = false;
    for (int attempt = 0; attempt < 3 && !caught; ++attempt) {
        const Outcome outcome = run([&](qint64) {
            return !QDir(repository).entryList({QStringLiteral("*.mdb")}, QDir::Files).isEmpty();
        });
        checkNothingLost(outcome);
        if (QTest::currentTestFailed())
            return;
        const QString path = package();
        caught = outcome.killed && !outcome.output.contains("CREATED") && !path.isEmpty() &&
                 Sql::Count(path, "tblCandidate") == m_candidateSsNos.size() &&
                 Sql::Count(path, "tblTest") == m_testSsNos.size();
    }
    QVERIFY2(caught, "no run was killed between the package's naming and the end of the run");
}

void TestCrashSafety::completedRunIsWholeAndNothingIsLeft()
{
    const Outcome outcome = run([](qint64) { return false; });
    QVERIFY(!outcome.killed);
    checkNothingLost(outcome);
    QCOMPARE(Sql::Count(m_site->localDb(), "tblTransactionLog"), m_logRows + 1);
    // The next start finds nothing new.
    mdlGlobal state;
    QVERIFY(!StartWizard(state));
}

void TestCrashSafety::cleanupTestCase()
{
    qInfo("after the kills: %d logged and complete, %d unlogged and empty, %d unlogged but "
          "complete, %d before any package; %d hot journals rolled back",
          m_logged, m_emptyPackages, m_fullPackagesUnlogged, m_noPackage, m_hotJournals);
    m_site.reset();
    m_env.reset();
}

// Every run starts from the same site: the log row of the earlier package,
// the template, no package in the Repository and nothing left in temp.
void TestCrashSafety::restoreSite()
{
    const QString dir = m_site->dir();
    for (const QString& name :
         {QStringLiteral("dbLocal.mdb"), QStringLiteral("dbLocal.mdb-journal"),
          QStringLiteral("package/dbDistribute.mdb"),
          QStringLiteral("package/dbDistribute.mdb-journal")})
        QFile::remove(dir + '/' + name);
    QDir(m_site->repository()).removeRecursively();
    QDir(dir + "/temp").removeRecursively();
    QVERIFY(QFile::copy(m_pristine + "/dbLocal.mdb", m_site->localDb()));
    QVERIFY(QFile::copy(m_pristine + "/package/dbDistribute.mdb", m_site->templateDb()));
}

QString TestCrashSafety::package() const
{
    const QStringList packages =
        QDir(m_site->repository()).entryList({QStringLiteral("*.mdb")}, QDir::Files);
    if (packages.size() > 1)
        qWarning("more than one package in the Repository: %s", qPrintable(packages.join(' ')));
    return packages.isEmpty() ? QString() : m_site->repository() + '/' + packages.first();
}

Outcome TestCrashSafety::run(const std::function<bool(qint64 ms)>& killNow,
                             const QStringList& arguments, bool* paused)
{
    restoreSite();
    QProcess driver;
    driver.setProgram(QString::fromLocal8Bit(qgetenv("QTM_TEST_BINARY_DIR")) +
                      "/tests/qtm-test-packager");
    driver.setArguments(arguments);
    QElapsedTimer timer;
    timer.start();
    driver.start();
    Outcome outcome;
    if (!driver.waitForStarted()) {
        qWarning("the driver did not start: %s", qPrintable(driver.errorString()));
        return outcome;
    }
    while (!driver.waitForFinished(1)) {
        if (driver.state() == QProcess::NotRunning)
            break;
        if (paused && !*paused) {
            outcome.output += driver.readAllStandardOutput();
            *paused = outcome.output.contains("FILLING");
        }
        if (killNow(timer.elapsed())) {
            driver.kill(); // SIGKILL
            driver.waitForFinished(-1);
            outcome.killed = driver.exitStatus() == QProcess::CrashExit;
            break;
        }
    }
    outcome.atMs = timer.elapsed();
    outcome.output += driver.readAllStandardOutput();
    if (!outcome.killed && (driver.exitCode() != 0 || !outcome.output.contains("CREATED")))
        qWarning("the driver ended with %d: %s %s", driver.exitCode(), outcome.output.constData(),
                 driver.readAllStandardError().constData());
    return outcome;
}

void TestCrashSafety::checkNothingLost(const Outcome& outcome)
{
    const QString local = m_site->localDb();
    const QString path = package();
    const bool packageJournal = !path.isEmpty() && HotJournal(path);
    const bool localJournal = HotJournal(local);
    m_hotJournals += int(packageJournal) + int(localJournal);

    // The template survives whatever moment the start-up was stopped at.
    QCOMPARE(Sql::Scalar(m_site->templateDb(), "PRAGMA integrity_check").toString(),
             QStringLiteral("ok"));

    const qint64 logRows = Sql::Count(local, "tblTransactionLog"); // rolls a hot journal back
    if (outcome.output.contains("CREATED") || !outcome.killed)
        QCOMPARE(logRows, m_logRows + 1);

    if (logRows == m_logRows + 1) {
        ++m_logged;
        QCOMPARE(Sql::Rows(local, kLastLogRow), QStringList{m_marks});
        QVERIFY2(!path.isEmpty(), "a log row without its package");
        QCOMPARE(Sql::Scalar(path, "PRAGMA integrity_check").toString(), QStringLiteral("ok"));
        QCOMPARE(Sql::Rows(path, "SELECT ss_no FROM tblCandidate ORDER BY rowid"),
                 m_candidateSsNos);
        QCOMPARE(Sql::Rows(path, "SELECT ss_no FROM tblTest ORDER BY rowid"), m_testSsNos);
        return;
    }

    QCOMPARE(logRows, m_logRows);
    if (path.isEmpty()) {
        ++m_noPackage;
    } else {
        // An unlogged package opens and is never half-filled.
        QCOMPARE(Sql::Scalar(path, "PRAGMA integrity_check").toString(), QStringLiteral("ok"));
        const qint64 candidates = Sql::Count(path, "tblCandidate");
        const qint64 tests = Sql::Count(path, "tblTest");
        const bool empty = candidates == 0 && tests == 0;
        const bool complete = candidates == m_candidateSsNos.size() && tests == m_testSsNos.size();
        QVERIFY2(empty || complete,
                 qPrintable(QStringLiteral("package holds %1 candidates, %2 tests")
                                .arg(candidates)
                                .arg(tests)));
        ++(empty ? m_emptyPackages : m_fullPackagesUnlogged);
    }

    // The next start selects the same rows again.
    mdlGlobal state;
    QVERIFY(StartWizard(state));
    QCOMPARE(state.lngCandIdEnd, kCandMark);
    QCOMPARE(state.lngTestIdEnd, kTestMark);
    QCOMPARE(state.lngQtmIdEnd, kQtmMark);
    QCOMPARE(qint64(state.rsNewCandidate->RecordCount()), qint64(m_candidateSsNos.size()));
    QCOMPARE(qint64(state.rsNewTest->RecordCount()) + state.rsNewQtmTest->RecordCount(),
             qint64(m_testSsNos.size()));
    QCOMPARE(QStringLiteral("%1|%2|%3")
                 .arg(state.rsNewCandidate->LastMemberKey().toLongLong())
                 .arg(state.rsNewTest->LastMemberKey().toLongLong())
                 .arg(state.rsNewQtmTest->LastMemberKey().toLongLong()),
             m_marks);
}

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "tst_crashsafety.moc"
