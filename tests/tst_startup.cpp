// Start-up: finding the data files, preparing the template, selecting the
// new rows, and what the window shows for each outcome.
#include "FakeStartupView.h"
#include "SiteFixture.h"
#include "Sql.h"
#include "TestSupport.h"

#include "platform/MessageBox.h"
#include "wizard/mdlDatabase.h"
#include "wizard/mdlGlobal.h"

#include "ui/frmMain.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSysInfo>
#include <QtTest>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// Drives the packaging wizard's start-up the way the program does, calling LocateDataFiles, then
// PrepareDatabases, then SelectNewRecords on a fresh mdlGlobal. LocateDataFiles reads the stored
// data directory, checks the files and makes the work directories. PrepareDatabases opens the
// local database and empties and compacts the template. SelectNewRecords picks the rows above the
// marks of the last log row. The tests that touch files build their own TestEnv and SiteFixture,
// and many compare a hash of dbLocal.mdb to show start-up leaves it unchanged. Failures are read
// from a FakeStartupView or, where the program ends, through EndsProcess and the last MessageBox
// text.
class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void normaliseDirectory_data();
    void normaliseDirectory();
    void locateNormalisesTheDirectory_data();
    void locateNormalisesTheDirectory();
    void locateReportsTheFirstProblem_data();
    void locateReportsTheFirstProblem();
    void locateFallsBackOnTheInstallation();
    void prepareEmptiesAndCompactsTheTemplate();
    void prepareReplacesAStaleCompactedCopy();
    void templateMissingATableEndsWithTheGeneralMessage();
    void selectsRowsAboveTheMarks_data();
    void selectsRowsAboveTheMarks();
    void lastLogRowWinsEvenWithSmallerMarks();
    void badLocalDatabasesEndTheProgram_data();
    void badLocalDatabasesEndTheProgram();
    void lockedLocalDatabaseEndsTheProgram();
    void siteCanWriteWhileTheWizardWaits();
    void templateThatIsTheLocalDatabaseIsRefused_data();
    void templateThatIsTheLocalDatabaseIsRefused();
    void oneWizardPerSite();
    void siteOfAKilledWizardIsTakenOver();
    void settingsFileThatIsAFifo();
    void workDirectoriesAreOwnerOnly();
    void lockFileNobodyHoldsIsNoObstacle_data();
    void lockFileNobodyHoldsIsNoObstacle();
};

void TestStartup::normaliseDirectory_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no separator") << "/srv/site"
                                  << "/srv/site/";
    QTest::newRow("slash") << "/srv/site/"
                           << "/srv/site/";
    // A trailing blank is expected to leave the path exactly as stored, with no separator added
    // after it.
    QTest::newRow("blank") << "/srv/site "
                           << "/srv/site ";
    // A trailing backslash counts as a separator, so nothing is added.
    QTest::newRow("backslash") << "C:\\SiteData\\"
                               << "C:\\SiteData\\";
    // An empty stored directory gets no separator and stays empty.
    QTest::newRow("empty") << ""
                           << "";
}

// Needs no site on disk: each row of normaliseDirectory_data is compared directly against
// NormaliseDirectory's result.
void TestStartup::normaliseDirectory()
{
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    QCOMPARE(mdlDatabase::NormaliseDirectory(stored), expected);
}

// The suffix is appended to the fixture's directory before it is stored. Both rows expect paths
// built from that directory plus exactly one slash.
void TestStartup::locateNormalisesTheDirectory_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("expectedDir");
    QTest::newRow("no separator") << ""
                                  << "/";
    QTest::newRow("trailing slash") << "/"
                                    << "/";
}

void TestStartup::locateNormalisesTheDirectory()
{
    QFETCH(QString, suffix);
    QFETCH(QString, expectedDir);
    TestEnv env;
    SiteFixture site(env);
    // Stores the setting LocateDataFiles reads, here with or without a trailing slash.
    SetDataDirectory(site.dir() + suffix);
    FakeStartupView view;
    mdlGlobal state;
    QVERIFY(mdlDatabase::LocateDataFiles(state, view));
    // Each path is the normalised directory plus a fixed name, for example dir + "/" +
    // "dbLocal.mdb", so a missing or doubled slash fails here.
    QCOMPARE(state.strLocalPath, site.dir() + expectedDir + "dbLocal.mdb");
    QCOMPARE(state.strPackagePath, site.dir() + expectedDir + "package/dbDistribute.mdb");
    QCOMPARE(state.strTempPath, site.dir() + expectedDir + "temp");
    // A successful locate also leaves the temp and Repository work directories made.
    QVERIFY(QFileInfo(site.dir() + "/temp").isDir());
    QVERIFY(QFileInfo(site.dir() + "/Repository").isDir());
    // Success shows nothing in the view, neither message nor path.
    QVERIFY(!view.errMsgShown && !view.pathNameShown);
}

// Each row says which of the three files exist. Only the first problem in check order is reported:
// package directory, then local database, then template.
void TestStartup::locateReportsTheFirstProblem_data()
{
    QTest::addColumn<bool>("packageDir");
    QTest::addColumn<bool>("localDb");
    QTest::addColumn<bool>("templateDb");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("pathName"); // relative to the data directory; "-" for none
    QTest::addColumn<bool>("workDirsMade");
    const QString structure = "Application's directory structure is invalid. Cannot process "
                              "student information and test scores.";
    const QString local = "Local database containing student records was not found. Click Exit, "
                          "make sure dbLocal.mdb is at the location shown below, and then run "
                          "application again.";
    const QString pkg = "Package database file was not found. Click Exit, make sure "
                        "dbDistribute.mdb is at the location shown below, and then run "
                        "application again.";
    // Without the package directory the structure message wins even when the local database is
    // gone too, and no work directory is made.
    QTest::newRow("package directory missing")
        << false << true << false << structure << "-" << false;
    QTest::newRow("package directory and local db missing")
        << false << false << false << structure << "-" << false;
    // With the structure in place, a missing local database is reported before a missing template,
    // and the data directory is the path shown. The work directories are already made by then.
    QTest::newRow("local db missing") << true << false << true << local << "/" << true;
    QTest::newRow("local and template missing") << true << false << false << local << "/" << true;
    // A missing template names the package directory as its path.
    QTest::newRow("template missing") << true << true << false << pkg << "/package/" << true;
}

void TestStartup::locateReportsTheFirstProblem()
{
    QFETCH(bool, packageDir);
    QFETCH(bool, localDb);
    QFETCH(bool, templateDb);
    QFETCH(QString, message);
    QFETCH(QString, pathName);
    QFETCH(bool, workDirsMade);
    TestEnv env;
    SiteFixture site(env);
    // The template is removed before its directory, because QFile::remove would fail once the
    // package directory is gone.
    if (!templateDb)
        QVERIFY(QFile::remove(site.templateDb()));
    if (!packageDir)
        QVERIFY(QDir(site.dir() + "/package").removeRecursively());
    if (!localDb)
        QVERIFY(QFile::remove(site.localDb()));

    FakeStartupView view;
    mdlGlobal state;
    // Every row fails, and the view holds the message and path of the first problem only.
    QVERIFY(!mdlDatabase::LocateDataFiles(state, view));
    QCOMPARE(view.errMsg, message);
    QVERIFY(view.errMsgShown);
    // The "-" rows expect no path at all, an empty QString.
    QCOMPARE(view.pathName, pathName == "-" ? QString() : site.dir() + pathName);
    QCOMPARE(QFileInfo(site.dir() + "/temp").isDir(), workDirsMade);
    QCOMPARE(QFileInfo(site.dir() + "/Repository").isDir(), workDirsMade);
}

void TestStartup::locateFallsBackOnTheInstallation()
{
    TestEnv env;
    SiteFixture site(env);
    // No "localdb path": the database system's uninstall entry names the directory.
    QFile::remove(env.configHome() + "/zvk_qtm.ini");
    FakeStartupView missing;
    mdlGlobal state;
    // Without the setting and without the installation entry, locating fails before any path is
    // set.
    QVERIFY(!mdlDatabase::LocateDataFiles(state, missing));
    QVERIFY(missing.errMsg.startsWith("An install of the ZVK QTM Database System was not found."));
    QVERIFY(missing.errMsgShown);
    QVERIFY(state.strLocalPath.isEmpty()); // nothing was set

    // A stored "not there" counts as no setting.
    SetDataDirectory("not there");
    FakeStartupView literal;
    QVERIFY(!mdlDatabase::LocateDataFiles(state, literal));
    // The literal value gives the same message as having no setting at all.
    QCOMPARE(literal.errMsg, missing.errMsg);

    // The same state object is reused, so the earlier failed calls must not block a later success.
    site.FindThroughInstallation(env);
    FakeStartupView found;
    QVERIFY(mdlDatabase::LocateDataFiles(state, found));
    QCOMPARE(state.strLocalPath, site.dir() + "/dbLocal.mdb");
    QVERIFY(!found.errMsgShown);
}

void TestStartup::prepareEmptiesAndCompactsTheTemplate()
{
    TestEnv env;
    SiteFixture site(env);
    // Rows an earlier run left in the template, and a table of its own.
    const QString blob = QString(4000, 'x');
    for (int i = 0; i < 200; ++i)
        Sql::Exec(site.templateDb(),
                  QString("INSERT INTO tblCandidate (ss_no, email) VALUES ('%1', '%2')")
                      .arg(i)
                      .arg(blob));
    Sql::Exec(site.templateDb(), "INSERT INTO tblTest (ss_no, Type) VALUES ('1', '04050')");
    // tblInfo is counted so the test can show that emptying leaves this table as it was.
    const qint64 infoRows = Sql::Count(site.templateDb(), "tblInfo");
    const qint64 sizeBefore = QFileInfo(site.templateDb()).size();
    // Hash of the local database, taken before start-up runs.
    const QByteArray localBefore = FileHash(site.localDb());

    FakeStartupView view;
    mdlGlobal state;
    QVERIFY(mdlDatabase::LocateDataFiles(state, view));
    QVERIFY(mdlDatabase::PrepareDatabases(state));
    // After preparing, the local database handle is set and the template connection is closed.
    QVERIFY(state.dbLocal);
    QVERIFY(!state.dbDistribute->IsOpen());
    QCOMPARE(Sql::Count(site.templateDb(), "tblCandidate"), 0);
    QCOMPARE(Sql::Count(site.templateDb(), "tblTest"), 0);
    QCOMPARE(Sql::Count(site.templateDb(), "tblInfo"), infoRows);
    QVERIFY(QFileInfo(site.templateDb()).size() < sizeBefore / 10);
    // No compacted copy remains in temp afterwards.
    QVERIFY(!QFile::exists(site.dir() + "/temp/dbDistribute.mdb"));
    // The template is expected back in SQLite's rollback journal mode "delete", not any other
    // mode.
    QCOMPARE(Sql::Scalar(site.templateDb(), "PRAGMA journal_mode").toString(), QString("delete"));
    QCOMPARE(FileHash(site.localDb()), localBefore);
}

void TestStartup::prepareReplacesAStaleCompactedCopy()
{
    TestEnv env;
    SiteFixture site(env);
    // A copy and a journal such as a start that was cut short might leave in temp.
    QDir().mkpath(site.dir() + "/temp");
    QFile stale(site.dir() + "/temp/dbDistribute.mdb");
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("left over from a start that was cut short");
    stale.close();
    WriteTestFile(site.dir() + "/temp/dbDistribute.mdb-journal", "a journal of it");

    FakeStartupView view;
    mdlGlobal state;
    QVERIFY(mdlDatabase::LocateDataFiles(state, view));
    QVERIFY(mdlDatabase::PrepareDatabases(state));
    QCOMPARE(Sql::Count(site.templateDb(), "tblCandidate"), 0);
    // Both leftovers are gone afterwards, and the template was still emptied.
    QVERIFY(!QFile::exists(site.dir() + "/temp/dbDistribute.mdb"));
    QVERIFY(!QFile::exists(site.dir() + "/temp/dbDistribute.mdb-journal"));
}

void TestStartup::templateMissingATableEndsWithTheGeneralMessage()
{
    TestEnv env;
    SiteFixture site(env);
    // Dropping one table the prepare step expects makes it end the program.
    Sql::Exec(site.templateDb(), "DROP TABLE tblTest");
    const QByteArray localBefore = FileHash(site.localDb());
    FakeStartupView view;
    mdlGlobal state;
    QVERIFY(mdlDatabase::LocateDataFiles(state, view));
    QVERIFY(EndsProcess([&] { mdlDatabase::PrepareDatabases(state); }));
    // Character 13, the line break the message texts use.
    const QString cr(QChar(13));
    QVERIFY2(LastMessage().startsWith("An error has occurred. The error description is listed "
                                      "below. " +
                                      cr + "Click OK to abort the application." + cr + cr +
                                      " 3078  "),
             qPrintable(LastMessage()));
    // The missing table's name is part of the description.
    QVERIFY(LastMessage().contains("tblTest"));
    QVERIFY(!state.dbLocal); // never opened
    QCOMPARE(FileHash(site.localDb()), localBefore);
    // The template file stays in place on this failure.
    QVERIFY(QFile::exists(site.templateDb()));
}

void TestStartup::selectsRowsAboveTheMarks_data()
{
    QTest::addColumn<QList<int>>("marks"); // candidates, tests, QTM tests; empty: no log row
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<bool>("anything");
    // The site has 12 candidates, 25 tests and 31 QTM tests.
    QTest::newRow("empty log") << QList<int>{} << QList<int>{12, 25, 31} << true;
    // Marks 10, 20 and 30 against 12, 25 and 31 rows leave 12-10=2, 25-20=5 and 31-30=1 new rows.
    QTest::newRow("marks 10 20 30") << QList<int>{10, 20, 30} << QList<int>{2, 5, 1} << true;
    QTest::newRow("only QTM tests new") << QList<int>{12, 25, 30} << QList<int>{0, 0, 1} << true;
    // When every mark equals its row count, SelectNewRecords reports nothing to package.
    QTest::newRow("nothing new") << QList<int>{12, 25, 31} << QList<int>{0, 0, 0} << false;
    // A mark of -1 selects every row of that table, 12 and 25 here, just as an empty log does.
    QTest::newRow("marks of -1") << QList<int>{-1, -1, 31} << QList<int>{12, 25, 0} << true;
}

void TestStartup::selectsRowsAboveTheMarks()
{
    QFETCH(QList<int>, marks);
    QFETCH(QList<int>, expected);
    QFETCH(bool, anything);
    TestEnv env;
    SiteMaker::Options options = SiteFixture::smallSite(12, 25, 31);
    // Only a non-empty marks list adds a log row.
    if (!marks.isEmpty())
        options.logRows.append(
            {QDateTime(QDate(2026, 11, 2), QTime(9, 0)), marks[0], marks[1], marks[2]});
    SiteFixture site(env, options);

    FakeStartupView view;
    mdlGlobal state;
    QVERIFY(mdlDatabase::LocateDataFiles(state, view));
    QVERIFY(mdlDatabase::PrepareDatabases(state));
    QCOMPARE(mdlDatabase::SelectNewRecords(state), anything);
    // With no log row, each mark is expected to be -1.
    const QList<int> mark = marks.isEmpty() ? QList<int>{-1, -1, -1} : marks;
    QCOMPARE(state.lngCandIdEnd, mark[0]);
    QCOMPARE(state.lngTestIdEnd, mark[1]);
    QCOMPARE(state.lngQtmIdEnd, mark[2]);
    const QList<Recordset*> sets = {state.rsNewCandidate.get(), state.rsNewTest.get(),
                                    state.rsNewQtmTest.get()};
    for (int i = 0; i < 3; ++i) {
        Recordset* set = sets[i];
        if (expected[i] == 0) {
            // A table with nothing new gives an empty recordset, at both Eof and Bof.
            QVERIFY(set->Eof() && set->Bof());
            continue;
        }
        // The rows just above the mark, in id order, and no others: every id
        // from first to last, the first one first.
        const qint64 first = qMax(mark[i], 0) + 1;
        const qint64 last = mark[i] < 0 ? expected[i] : mark[i] + expected[i];
        QCOMPARE(set->RecordCount(), expected[i]);
        // Equal count and span together mean the ids are contiguous, with none missing or
        // repeated.
        QCOMPARE(last - first + 1, qint64(expected[i]));
        QVERIFY(!set->FirstKeyOutside(first, last).isValid());
        // With the lower bound raised by one, first must be the first key outside, which shows the
        // recordset starts at first.
        QCOMPARE(set->FirstKeyOutside(first + 1, last), QVariant(first));
        // The recordset's last row has key last.
        QCOMPARE(set->LastMemberKey(), QVariant(last));
    }
}

// Two log rows: the marks of the second, later row win even though they are smaller than the
// first's.
void TestStartup::lastLogRowWinsEvenWithSmallerMarks()
{
    TestEnv env;
    SiteMaker::Options options = SiteFixture::smallSite(12, 25, 31);
    options.logRows.append({QDateTime(QDate(2026, 11, 2), QTime(9, 0)), 12, 25, 31});
    options.logRows.append({QDateTime(QDate(2026, 11, 3), QTime(9, 0)), 10, 20, 30});
    SiteFixture site(env, options);
    FakeStartupView view;
    mdlGlobal state;
    QVERIFY(mdlDatabase::LocateDataFiles(state, view));
    QVERIFY(mdlDatabase::PrepareDatabases(state));
    QVERIFY(mdlDatabase::SelectNewRecords(state));
    QCOMPARE(state.lngCandIdEnd, 10);
    QCOMPARE(state.lngTestIdEnd, 20);
    QCOMPARE(state.lngQtmIdEnd, 30);
}

void TestStartup::badLocalDatabasesEndTheProgram_data()
{
    QTest::addColumn<QString>("damage"); // what is done to dbLocal.mdb
    QTest::addColumn<QString>("expectedStart");
    const QString cr(QChar(13));
    const QString general = "An error has occurred. The error description is listed below. " + cr +
                            "Click OK to abort the application." + cr + cr;
    // A missing table and a log without the third mark column both give the format message, not
    // the general one.
    QTest::newRow("no tblQtmTest") << "DROP TABLE tblQtmTest"
                                   << "Database not in expected format or is corrupt." + cr +
                                          "Click OK to abort the application.";
    QTest::newRow("log without qtm_id_end")
        << "ALTER TABLE tblTransactionLog DROP COLUMN qtm_id_end; INSERT INTO tblTransactionLog "
           "(cand_id_end, test_id_end) VALUES (1, 1)"
        << "Database not in expected format or is corrupt." + cr +
               "Click OK to abort the application.";
    // Only the last log row carries a Null, so the runtime's Null error shows that the marks are
    // read from that row.
    QTest::newRow("Null mark in the last log row")
        << "INSERT INTO tblTransactionLog (cand_id_end, test_id_end, qtm_id_end) VALUES (1, 1, 1);"
           "INSERT INTO tblTransactionLog (cand_id_end, test_id_end, qtm_id_end) VALUES (2, NULL, "
           "2)"
        << general + " 94  Invalid use of Null";
    QTest::newRow("not a database") << "garbage" << general + " 3343  ";
}

void TestStartup::badLocalDatabasesEndTheProgram()
{
    QFETCH(QString, damage);
    QFETCH(QString, expectedStart);
    TestEnv env;
    SiteFixture site(env);
    // The garbage row overwrites the file with 8192 bytes of one value, so it is no database at
    // all. Every other row runs its SQL on the local database.
    if (damage == "garbage") {
        QFile file(site.localDb());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(8192, '\x5a'));
    } else {
        Sql::Exec(site.localDb(), damage);
    }
    // Hash taken after the damage, so the check below covers only what start-up does.
    const QByteArray before = FileHash(site.localDb());

    FakeStartupView view;
    // The whole start-up runs inside the lambda, with its own state and view.
    QVERIFY(EndsProcess([] {
        mdlGlobal state;
        FakeStartupView v;
        QVERIFY(mdlDatabase::LocateDataFiles(state, v));
        mdlDatabase::PrepareDatabases(state);
        mdlDatabase::SelectNewRecords(state);
    }));
    QVERIFY2(LastMessage().startsWith(expectedStart), qPrintable(LastMessage()));
    // Exactly one message is shown before the program ends.
    QCOMPARE(MessageBox::history().size(), 1);
    QCOMPARE(FileHash(site.localDb()), before);
}

void TestStartup::lockedLocalDatabaseEndsTheProgram()
{
    TestEnv env;
    SiteFixture site(env);
    const QByteArray before = FileHash(site.localDb());
    // A second connection takes an exclusive transaction, so start-up cannot read the local
    // database.
    auto other = std::make_unique<Sql::Connection>(site.localDb());
    QCOMPARE(other->tryExec("BEGIN EXCLUSIVE"), Sql::Ok);
    const bool ended = EndsProcess([] {
        mdlGlobal state;
        FakeStartupView v;
        QVERIFY(mdlDatabase::LocateDataFiles(state, v));
        mdlDatabase::PrepareDatabases(state);
        mdlDatabase::SelectNewRecords(state);
    });
    other->tryExec("ROLLBACK");
    other.reset();
    // Checked only after ROLLBACK and reset, so a failure here never leaves the database locked.
    QVERIFY(ended);
    // The message must carry the number 3260 between its double blanks.
    QVERIFY2(LastMessage().contains(" 3260  "), qPrintable(LastMessage()));
    QCOMPARE(FileHash(site.localDb()), before);
}

void TestStartup::siteCanWriteWhileTheWizardWaits()
{
    TestEnv env;
    SiteFixture site(env);
    FakeStartupView view;
    mdlGlobal state;
    QVERIFY(mdlDatabase::LocateDataFiles(state, view));
    QVERIFY(mdlDatabase::PrepareDatabases(state));
    // After all three steps, no lock of the wizard remains on the local database.
    QVERIFY(mdlDatabase::SelectNewRecords(state));

    // The site's own system writes at once: the wizard holds no lock.
    QCOMPARE(Sql::Connection(site.localDb())
                 .tryExec("BEGIN IMMEDIATE; INSERT INTO tblCandidate (ss_no) VALUES "
                          "('999-99-9999'); COMMIT;"),
             Sql::Ok);

    // ... and the row it added is not one of the rows selected.
    QCOMPARE(state.rsNewCandidate->RecordCount(), 3);
}

void TestStartup::templateThatIsTheLocalDatabaseIsRefused_data()
{
    QTest::addColumn<bool>("hardLink");
    QTest::newRow("symbolic link") << false;
    QTest::newRow("hard link") << true;
}

void TestStartup::templateThatIsTheLocalDatabaseIsRefused()
{
    QFETCH(bool, hardLink);
    TestEnv env;
    SiteFixture site(env);
    // The template is replaced by a link to the local database, either symbolic or hard.
    QVERIFY(QFile::remove(site.templateDb()));
    // ::link makes a hard link, a second name for the same file. Comparing paths alone would not
    // show that the two are one file.
    if (hardLink)
        QCOMPARE(::link(QFile::encodeName(site.localDb()).constData(),
                        QFile::encodeName(site.templateDb()).constData()),
                 0);
    else
        QVERIFY(QFile::link(site.localDb(), site.templateDb()));
    const QByteArray before = FileHash(site.localDb());

    FakeStartupView view;
    mdlGlobal state;
    QVERIFY(mdlDatabase::LocateDataFiles(state, view));
    // Preparing must end the program instead of emptying what is really the local database.
    QVERIFY(EndsProcess([&] { mdlDatabase::PrepareDatabases(state); }));
    const QString cr(QChar(13));
    QCOMPARE(LastMessage(), "Database not in expected format or is corrupt." + cr +
                                "Click OK to abort the application.");
    // The local database is unchanged, so nothing was emptied through the link.
    QCOMPARE(FileHash(site.localDb()), before);
    QVERIFY(!state.dbLocal);
}

void TestStartup::oneWizardPerSite()
{
    TestEnv env;
    SiteFixture site(env);
    // What a killed run left in the archive, and files that are not that:
    // the operator's own, hidden or not, whatever they look like.
    const QString unfinished = site.repository() + "/.qtm-unfinished/.qtm-unfinished-Xy12Zq";
    const QString others[] = {site.repository() + "/.keep",
                              site.repository() + "/December042026a.mdb",
                              site.repository() + "/.dbLocal.mdb.backup",
                              site.repository() + "/.December042026a.mdb.Xy12Zq",
                              site.repository() + "/.qtm-unfinished-Xy12Zq"};
    // Starts the test packager from QTM_TEST_BINARY_DIR with no arguments and returns the running
    // process.
    const auto packager = [] {
        auto child = std::make_unique<QProcess>();
        child->start(QString::fromLocal8Bit(qgetenv("QTM_TEST_BINARY_DIR")) +
                         "/tests/qtm-test-packager",
                     QStringList{});
        return child;
    };

    // A wizard waits at Ready on the site ...
    auto first = std::make_unique<frmMain>();
    first->Form_Load();
    QVERIFY(first->state().dbLocal);
    // The leftover is written after the first wizard has loaded, so that wizard's own start-up
    // cannot have cleared it.
    QVERIFY(QDir().mkpath(site.repository() + "/.qtm-unfinished"));
    WriteTestFile(unfinished, "part of a package");
    const QByteArray templateBefore = FileHash(site.templateDb());
    const QByteArray localBefore = FileHash(site.localDb());

    // ... and a second one, started meanwhile, leaves it alone.
    auto second = packager();
    QVERIFY(second->waitForFinished(30000));
    // The second packager exits with code 1, prints no CREATED, and explains itself on standard
    // error.
    QCOMPARE(second->exitCode(), 1);
    QVERIFY(!second->readAllStandardOutput().contains("CREATED"));
    const QString said = QString::fromUtf8(second->readAllStandardError());
    QVERIFY2(said.contains("Another QTM Database Assistant Wizard is already working on this "
                           "site."),
             qPrintable(said));
    QCOMPARE(FileHash(site.templateDb()), templateBefore);
    QCOMPARE(FileHash(site.localDb()), localBefore);
    // The leftover stays while the first wizard holds the site.
    QVERIFY(QFile::exists(unfinished));

    // Once the first has ended, the next one packages and clears what a
    // killed run left.
    for (const QString& other : others)
        WriteTestFile(other, "kept");
    // Destroying the first frmMain lets the next packager take the site.
    first.reset();
    auto third = packager();
    // A longer wait than before, since this run really packages.
    QVERIFY(third->waitForFinished(60000));
    QCOMPARE(QString::fromUtf8(third->readAllStandardOutput()).trimmed(), QString("CREATED"));
    // Only the leftover is cleared; every other file is kept.
    QVERIFY(!QFile::exists(unfinished));
    for (const QString& other : others)
        QVERIFY(QFile::exists(other));
}

void TestStartup::siteOfAKilledWizardIsTakenOver()
{
    TestEnv env;
    SiteFixture site(env);
    QProcess killed;
    killed.start(QString::fromLocal8Bit(qgetenv("QTM_TEST_BINARY_DIR")) +
                     "/tests/qtm-test-packager",
                 QStringList{"--hold"});
    QVERIFY(killed.waitForReadyRead(30000));
    QCOMPARE(killed.readAllStandardOutput().trimmed(), QByteArray("HELD"));
    // The lock file the wizard keeps in the site's temp directory.
    const QString lock = site.dir() + "/temp/qtm-wizard.lock";
    QVERIFY(QFile::exists(lock));
    killed.kill(); // SIGKILL: nothing of the wizard runs any more
    QVERIFY(killed.waitForFinished(10000));
    QVERIFY(QFile::exists(lock)); // left behind

    // The next wizard takes the site over and is ready to package.
    frmMain next;
    next.Form_Load();
    // The left-behind lock causes no message, and the new wizard reaches Ready holding its own
    // lock.
    QCOMPARE(next.CurrentStep(), frmMain::Step::Ready);
    QVERIFY(MessageBox::history().isEmpty());
    QVERIFY(next.state().siteLock && next.state().siteLock->isLocked());
}

void TestStartup::settingsFileThatIsAFifo()
{
    TestEnv env;
    SiteFixture site(env);
    const QString settings = env.configHome() + "/zvk_qtm.ini";
    QVERIFY(QFile::remove(settings));
    // Replaces the settings file with a named pipe, mode 0600, that no one writes to.
    QCOMPARE(::mkfifo(QFile::encodeName(settings).constData(), 0600), 0);
    // Read as a file that cannot be read, at once.
    QVERIFY(EndsProcess([] {
        mdlGlobal state;
        FakeStartupView view;
        mdlDatabase::LocateDataFiles(state, view);
    }));
    // The message must carry the number 75.
    QVERIFY2(LastMessage().contains(" 75  "), qPrintable(LastMessage()));
}

// Under any umask the archive and temp are made for the site's account
// alone; directories that exist keep their modes.
void TestStartup::workDirectoriesAreOwnerOnly()
{
    TestEnv env;
    SiteFixture site(env);
    // Both work directories are removed, so LocateDataFiles has to create them.
    QDir(site.dir() + "/temp").removeRecursively();
    QDir(site.repository()).removeRecursively();
    // With a umask of 0, requested modes pass through unchanged, so 0700 must come from the code
    // itself. The guard restores the old umask however the test ends.
    const mode_t old = ::umask(0);
    const auto restore = qScopeGuard([old] { ::umask(old); });
    FakeStartupView view;
    mdlGlobal state;
    QVERIFY(mdlDatabase::LocateDataFiles(state, view));
    // Returns the permission bits, with 07777 masking out the file type, or -1 when stat fails.
    const auto mode = [](const QString& path) {
        struct stat st;
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    QCOMPARE(mode(site.dir() + "/temp"), 0700);
    QCOMPARE(mode(site.repository()), 0700);

    // Made by someone else, on purpose: left as it is.
    QDir(site.repository()).removeRecursively();
    // A Repository made beforehand with mode 0750 must keep that mode through a second locate.
    QVERIFY(QDir().mkdir(site.repository()));
    QVERIFY(::chmod(QFile::encodeName(site.repository()).constData(), 0750) == 0);
    mdlGlobal next;
    QVERIFY(mdlDatabase::LocateDataFiles(next, view));
    QCOMPARE(mode(site.repository()), 0750);
}

void TestStartup::lockFileNobodyHoldsIsNoObstacle_data()
{
    QTest::addColumn<QByteArray>("content");
    // An empty lock file holds no process information at all.
    QTest::newRow("empty, as a kill at start-up leaves it") << QByteArray();
    // The length is given, so the bytes are taken exactly as written.
    QTest::newRow("garbage") << QByteArray("\x01\xff not a lock at all\n", 22);
    QTest::newRow("written on another machine")
        << QByteArray("4242\nqtm-assistant\nold-site-pc.example\n");
    // This test's own pid and host name: a live local process that still does not hold the lock.
    QTest::newRow("a live process of this machine, not holding it")
        << QByteArray::number(qint64(::getpid())) + "\nqtm-assistant\n" +
               QSysInfo::machineHostName().toUtf8() + "\n";
}

void TestStartup::lockFileNobodyHoldsIsNoObstacle()
{
    QFETCH(QByteArray, content);
    TestEnv env;
    SiteFixture site(env);
    QVERIFY(QDir().mkpath(site.dir() + "/temp"));
    const QString lock = site.dir() + "/temp/qtm-wizard.lock";
    WriteTestFile(lock, content);

    // The wizard in this process takes the site despite the file.
    frmMain form;
    form.Form_Load();
    QCOMPARE(form.CurrentStep(), frmMain::Step::Ready);
    QVERIFY(MessageBox::history().isEmpty());
    QVERIFY(form.state().siteLock && form.state().siteLock->isLocked());

    // A real second wizard, in a process of its own, is still kept off, and
    // told which site is taken.
    QProcess second;
    second.start(QString::fromLocal8Bit(qgetenv("QTM_TEST_BINARY_DIR")) +
                 "/tests/qtm-test-packager");
    QVERIFY(second.waitForFinished(30000));
    // The separate process is refused with exit code 1.
    QCOMPARE(second.exitCode(), 1);
    const QString said = QString::fromUtf8(second.readAllStandardError());
    // (Without a window the box's line breaks go to standard error as new lines.)
    QVERIFY2(said.contains("Another QTM Database Assistant Wizard is already working on this "
                           "site.\n" +
                           site.dir() + "\n"),
             qPrintable(said));
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
