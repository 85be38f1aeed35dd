// The packaging run: naming the package, copying the rows, the log row.
#include "FakeStartupView.h"
#include "SiteFixture.h"
#include "Sql.h"
#include "TestSupport.h"
#include "WizardRun.h"

#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "runtime/AppError.h"
#include "wizard/mdlDatabase.h"
#include "wizard/mdlGlobal.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>
#include <cstdio>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Creates an empty file, or empties an existing one. Size 0 later shows that a name was taken but
// not written over. A failed QVERIFY here only returns from this helper.
void Touch(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// Makes the id column of a local table one of the given declared type (empty:
// untyped) and no key, with the ids stored as texts when asked, as a site's
// own tools could have left it.
void RetypeId(const QString& db, const QString& table, const QString& id, const QString& type,
              bool idsAsTexts = false)
{
    QStringList columns = Sql::Rows(db, "SELECT name FROM pragma_table_info('" + table + "')");
    columns.removeAll(id);
    const QString others = columns.join(", ");
    // Rows are copied in id order, so the new rowids follow the ids until the site deletes rows
    // and compacts. With idsAsTexts, each id is stored as CAST(id AS TEXT).
    Sql::Exec(db, QString("ALTER TABLE %1 RENAME TO old_%1;"
                          "CREATE TABLE %1 (%2 %3, %4);"
                          "INSERT INTO %1 SELECT %5, %4 FROM old_%1 ORDER BY %2;"
                          "DROP TABLE old_%1;")
                      .arg(table, id, type, others, idsAsTexts ? "CAST(" + id + " AS TEXT)" : id));
}

// There are 24 columns, compared between the local and the packaged tblCandidate. From index 11
// (f_phone) to the end, Nulls are packaged as empty texts. Indexes 0 to 10, ss_no through o_phone,
// keep their Nulls.
const QString kCandidateColumns =
    "ss_no, first_name, last_name, birth_date, sex, h_addr1, h_city, h_st, h_zip, h_phone, "
    "o_phone, f_phone, race, o_name, o_addr1, o_city, o_st, o_zip, email, cur_pos, cur_years, "
    "juris, ty_org, stat";
} // namespace

class TestPackaging : public QObject
{
    Q_OBJECT
private slots:
    void copiesThreeTwoOne();
    void nullsOnBothSidesOfTheColumnSplit();
    void onlyQtmTestsNew();
    void packageNameLetters_data();
    void packageNameLetters();
    void nameTakenMeanwhileIsNeverOverwritten();
    void dailyLimitEndsWithoutAFile();
    void packageIsPrivateAndTemplateUnchanged();
    void monthFollowsTheSystemLanguage_data();
    void monthFollowsTheSystemLanguage();
    void archiveUsesTheInstallationsDirectory();
    void logRowHoldsTheNewMarks();
    void firstPackageCarriesMinusOneForward();
    void twoRunsOnOneDayAndTheNextStart();
    void missingPackageColumnEndsAsDBInvalid();
    void idsAreNumbersWhateverTheSiteDoes_data();
    void idsAreNumbersWhateverTheSiteDoes();
    void idOutsideLongIsRefusedBeforeAnythingIsMade_data();
    void idOutsideLongIsRefusedBeforeAnythingIsMade();
    void rowsGoneAtReadyAreNotPackagedNorMarked();
    void busySiteMakesBeginWait_data();
    void busySiteMakesBeginWait();
    void localDatabaseReplacedWhileWaiting();
};

// smallSite(3, 2, 1): three candidates, two tests and one QTM test, with no earlier log row, so
// all six are new.
void TestPackaging::copiesThreeTwoOne()
{
    TestEnv env;
    FixClockOnPackagingDay();
    SiteFixture site(env, SiteFixture::smallSite(3, 2, 1));
    mdlGlobal state;
    QVERIFY(StartWizard(state));
    FakeProgressView progress;
    // The count is 3 + 2 + 1 = 6, and the progress view runs from 0 to 6.
    QCOMPARE(mdlDatabase::CopyNewRecords(state, progress), 6);
    QVERIFY(progress.visible);
    QCOMPARE(progress.min, 0);
    QCOMPARE(progress.max, 6);
    QCOMPARE(progress.value, 6);

    // The name is the month's name, the day as two digits, the year, and the letter a for the
    // day's first package.
    const QString package = site.repository() + "/December052026a.mdb";
    QCOMPARE(state.strPackagePath, package);
    QCOMPARE(state.strPackageName, QString("December052026a.mdb"));
    state.dbDistribute->Close();

    // Candidates in id order, every column as in the local table but Nulls
    // of the second group turned into empty texts.
    const QStringList local = Sql::Rows(
        site.localDb(), "SELECT " + kCandidateColumns + " FROM tblCandidate ORDER BY candidate_id");
    const QStringList packaged =
        Sql::Rows(package, "SELECT " + kCandidateColumns + " FROM tblCandidate");
    QCOMPARE(packaged.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // Sql::Rows joins a row's columns with '|' and writes a Null as "<null>".
        QStringList expected = local[i].split('|');
        for (int c = 11; c < expected.size(); ++c)
            if (expected[c] == "<null>")
                expected[c] = "";
        QCOMPARE(packaged[i], expected.join('|'));
    }

    const QStringList tests = Sql::Rows(
        site.localDb(), "SELECT ss_no, date_exam, total_answered, score, '04050' FROM tblTest "
                        "ORDER BY test_id");
    const QStringList qtm = Sql::Rows(
        site.localDb(),
        "SELECT ss_no, date_exam, total_answered, score, Type FROM tblQtmTest ORDER BY test_id");
    // The package's tblTest holds the plain tests first, each with Type '04050', and then the QTM
    // tests with their own Type.
    QCOMPARE(
        Sql::Rows(package, "SELECT ss_no, date_exam, total_answered, score, Type FROM tblTest"),
        tests + qtm);

    // No key column of the local tables travels.
    const QString schema = Sql::Rows(package, "SELECT sql FROM sqlite_master").join(' ');
    QVERIFY(!schema.contains("candidate_id"));
    QVERIFY(!schema.contains("test_id"));
}

void TestPackaging::nullsOnBothSidesOfTheColumnSplit()
{
    TestEnv env;
    FixClockOnPackagingDay();
    SiteFixture site(env, SiteFixture::smallSite(0, 0, 0));
    // There is one candidate with only ss_no and first_name set, and one QTM test with a Null
    // Type: two rows in all.
    Sql::Exec(site.localDb(), "INSERT INTO tblCandidate (candidate_id, ss_no, first_name) VALUES "
                              "(1, '111-22-3333', 'Ann')");
    Sql::Exec(site.localDb(),
              "INSERT INTO tblQtmTest (test_id, ss_no, Type) VALUES (1, '111-22-3333', NULL)");
    mdlGlobal state;
    QVERIFY(StartWizard(state));
    FakeProgressView progress;
    QCOMPARE(mdlDatabase::CopyNewRecords(state, progress), 2);
    state.dbDistribute->Close();

    const QString package = site.repository() + "/December052026a.mdb";
    QCOMPARE(Sql::Rows(package, "SELECT " + kCandidateColumns + " FROM tblCandidate"),
             QStringList{"111-22-3333|Ann|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|"
                         "<null>|||||||||||||"});
    // An empty text in the second group is stored as text, not as Null.
    QCOMPARE(Sql::Scalar(package, "SELECT typeof(email) FROM tblCandidate").toString(),
             QString("text"));
    QCOMPARE(
        Sql::Rows(package, "SELECT ss_no, date_exam, total_answered, score, Type FROM tblTest"),
        QStringList{"111-22-3333|<null>|<null>|<null>|<null>"});
}

void TestPackaging::onlyQtmTestsNew()
{
    TestEnv env;
    FixClockOnPackagingDay();
    SiteMaker::Options options = SiteFixture::smallSite(4, 4, 6);
    // The earlier log row marks candidates up to 4, tests up to 4 and QTM tests up to 2. Of 4/4/6,
    // only QTM tests 3 to 6 are new, so the count is 4.
    options.logRows.append({QDateTime(QDate(2026, 12, 1), QTime(8, 0)), 4, 4, 2});
    SiteFixture site(env, options);
    mdlGlobal state;
    QVERIFY(StartWizard(state));
    FakeProgressView progress;
    QCOMPARE(mdlDatabase::CopyNewRecords(state, progress), 4);
    state.dbDistribute->Close();
    const QString package = site.repository() + "/December052026a.mdb";
    QCOMPARE(Sql::Count(package, "tblCandidate"), 0);
    QCOMPARE(Sql::Count(package, "tblTest"), 4);
    QCOMPARE(Sql::Count(package, "tblTest WHERE Type = '04050'"), 0);
}

void TestPackaging::packageNameLetters_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("expected");
    QStringList aToY;
    // All 25 letters a to y are taken, so the only free letter is z.
    for (char c = 'a'; c <= 'y'; ++c)
        aToY << QString("December052026%1.mdb").arg(c);
    QTest::newRow("empty archive") << QStringList{} << "December052026a.mdb";
    QTest::newRow("a..y present") << aToY << "December052026z.mdb";
    // The lowest free letter is chosen, even when a later one is free too.
    QTest::newRow("a and c present")
        << QStringList{"December052026a.mdb", "December052026c.mdb"} << "December052026b.mdb";
    // Another day's z does not count, because letters are counted per day.
    QTest::newRow("yesterday's z") << QStringList{"December042026z.mdb"} << "December052026a.mdb";
}

void TestPackaging::packageNameLetters()
{
    QFETCH(QStringList, present);
    QFETCH(QString, expected);
    TestEnv env;
    FixClockOnPackagingDay();
    SiteFixture site(env);
    mdlGlobal state;
    QVERIFY(StartWizard(state));
    for (const QString& name : present)
        Touch(site.repository() + "/" + name);
    QString path = state.strPackagePath;
    // ArchivePackage picks the name, copies the template there, and updates both path and
    // strPackageName.
    QVERIFY(mdlDatabase::ArchivePackage(state, path));
    QCOMPARE(path, site.repository() + "/" + expected);
    QCOMPARE(state.strPackageName, expected);
    QCOMPARE(FileHash(path), FileHash(site.templateDb()));
    for (const QString& name : present)
        QCOMPARE(QFileInfo(site.repository() + "/" + name).size(), 0); // nothing overwritten
}

void TestPackaging::nameTakenMeanwhileIsNeverOverwritten()
{
    TestEnv env;
    FixClockOnPackagingDay();
    SiteFixture site(env);
    mdlGlobal state;
    QVERIFY(StartWizard(state));
    // A name that looks free but cannot be made (as when another wizard
    // creates it between the look and the copy): a link to nowhere.
    const QString elsewhere = env.path("elsewhere.mdb");
    // A link to a file that does not exist: the name looks free, but a file created there would be
    // written through the link. The run must move on to b instead.
    QVERIFY(QFile::link(elsewhere, site.repository() + "/December052026a.mdb"));
    QString path = state.strPackagePath;
    QVERIFY(mdlDatabase::ArchivePackage(state, path));
    QCOMPARE(path, site.repository() + "/December052026b.mdb");
    QVERIFY(!QFile::exists(elsewhere)); // nothing written through the link
    // The repository holds only the link and the new b package.
    QCOMPARE(QDir(site.repository()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(),
             2);
}

void TestPackaging::dailyLimitEndsWithoutAFile()
{
    TestEnv env;
    FixClockOnPackagingDay();
    SiteFixture site(env);
    mdlGlobal state;
    QVERIFY(StartWizard(state));
    // All 26 letters are taken for the day, so no name is left.
    for (char c = 'a'; c <= 'z'; ++c)
        Touch(site.repository() + QString("/December052026%1.mdb").arg(c));
    const QString before = state.strPackagePath;
    QString path = state.strPackagePath;
    // EndsProcess expects ArchivePackage to end the run after the message below, instead of
    // returning.
    QVERIFY(EndsProcess([&] { mdlDatabase::ArchivePackage(state, path); }));
    const QString cr(QChar(13));
    QCOMPARE(LastMessage(), "You have reached the maximum allowable" + cr +
                                "packages that can be created in one day." + cr + cr +
                                "Click 'OK' to exit program.");
    QCOMPARE(MessageBox::history().last().style, MessageBox::vbExclamation);
    // The path and the file count show that nothing was named or created.
    QCOMPARE(path, before);
    QCOMPARE(QDir(site.repository()).entryList(QDir::Files).size(), 26);
}

void TestPackaging::packageIsPrivateAndTemplateUnchanged()
{
    TestEnv env;
    FixClockOnPackagingDay();
    SiteFixture site(env);
    mdlGlobal state;
    QVERIFY(StartWizard(state));
    const QByteArray templateBefore = FileHash(site.templateDb());
    FakeProgressView progress;
    QVERIFY(mdlDatabase::CopyNewRecords(state, progress) > 0);
    state.dbDistribute->Close();
    struct stat st
    {
    };
    QCOMPARE(::stat(QFile::encodeName(state.strPackagePath).constData(), &st), 0);
    // The package can be read and written by its owner only.
    QCOMPARE(int(st.st_mode & 0777), 0600);
    QCOMPARE(FileHash(site.templateDb()), templateBefore);
    // The package is left in delete journal mode, not WAL, so no -wal file stays next to it.
    QCOMPARE(Sql::Scalar(state.strPackagePath, "PRAGMA journal_mode").toString(),
             QString("delete"));
}

void TestPackaging::monthFollowsTheSystemLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("expected");
    QTest::newRow("English") << "en_US.UTF-8"
                             << "2026-03-07"
                             << "March072026a.mdb";
    QTest::newRow("English December") << "en_US.UTF-8"
                                      << "2026-12-05"
                                      << "December052026a.mdb";
    QTest::newRow("German") << "de_DE.UTF-8"
                            << "2026-03-07"
                            << "M\u00e4rz072026a.mdb";
    QTest::newRow("French") << "fr_FR.UTF-8"
                            << "2026-03-07"
                            << "mars072026a.mdb";
    QTest::newRow("French February") << "fr_FR.UTF-8"
                                     << "2026-02-07" << QString::fromUtf8("février072026a.mdb");
    // Languages that decline the month inside a date: the name stands alone.
    QTest::newRow("Polish") << "pl_PL.UTF-8"
                            << "2026-12-05" << QString::fromUtf8("grudzień052026a.mdb");
    QTest::newRow("Polish May") << "pl_PL.UTF-8"
                                << "2026-05-01" << QString::fromUtf8("maj012026a.mdb");
    QTest::newRow("Russian") << "ru_RU.UTF-8"
                             << "2026-12-05" << QString::fromUtf8("декабрь052026a.mdb");
    QTest::newRow("Czech") << "cs_CZ.UTF-8"
                           << "2026-12-05" << QString::fromUtf8("prosinec052026a.mdb");
}

void TestPackaging::monthFollowsTheSystemLanguage()
{
    // The system's language is the one the process starts with: ask a
    // process of this test started in that language.
    QFETCH(QString, language);
    QFETCH(QString, date);
    QFETCH(QString, expected);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", language);
    environment.insert("LANG", language);
    child.setProcessEnvironment(environment);
    // Starts this same program again with --package-name; main prints the name in the child's
    // language.
    child.start(QCoreApplication::applicationFilePath(), {"--package-name", date});
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(), expected);
}

void TestPackaging::archiveUsesTheInstallationsDirectory()
{
    TestEnv env;
    FixClockOnPackagingDay();
    SiteFixture site(env);
    // No setting: start-up finds the data directory through the installation.
    site.FindThroughInstallation(env);
    mdlGlobal state;
    QVERIFY(StartWizard(state));
    FakeProgressView progress;
    QVERIFY(mdlDatabase::CopyNewRecords(state, progress) > 0);
    // The package is placed in the repository found through the installation.
    QCOMPARE(state.strPackagePath, site.repository() + "/December052026a.mdb");
    QVERIFY(QFile::exists(state.strPackagePath));
}

void TestPackaging::logRowHoldsTheNewMarks()
{
    TestEnv env;
    FixClockOnPackagingDay();
    // Candidates up to 57 are new, tests stay at their mark 40, QTM tests up to 12.
    SiteMaker::Options options = SiteFixture::smallSite(57, 40, 12);
    // With marks 50/40/3 and a site of 57/40/12, the new rows are candidates 51 to 57 (7) and QTM
    // tests 4 to 12 (9). No plain test lies beyond 40.
    options.logRows.append({QDateTime(QDate(2026, 12, 1), QTime(8, 0)), 50, 40, 3});
    SiteFixture site(env, options);
    mdlGlobal state;
    QVERIFY(StartWizard(state));
    FakeProgressView progress;
    QCOMPARE(mdlDatabase::CopyNewRecords(state, progress), 7 + 9);
    QVERIFY(mdlDatabase::WriteTransactionLog(state));
    // The new log row holds the greatest ids packaged, 57 and 12, and keeps the old test mark 40,
    // since no test was new.
    QCOMPARE(Sql::Rows(site.localDb(),
                       "SELECT date_replication, cand_id_end, test_id_end, "
                       "qtm_id_end FROM tblTransactionLog ORDER BY tr_id DESC LIMIT 1"),
             QStringList{"2026-12-05 14:30:15|57|40|12"});
    // The marks in memory stay as they were.
    QCOMPARE(state.lngCandIdEnd, 50);
}

void TestPackaging::firstPackageCarriesMinusOneForward()
{
    TestEnv env;
    FixClockOnPackagingDay();
    // There is no earlier log row and there are no tests at all. Five candidates are packaged, and
    // the log writes -1 for both test groups.
    SiteFixture site(env, SiteFixture::smallSite(5, 0, 0));
    mdlGlobal state;
    QVERIFY(StartWizard(state));
    FakeProgressView progress;
    QCOMPARE(mdlDatabase::CopyNewRecords(state, progress), 5);
    QVERIFY(mdlDatabase::WriteTransactionLog(state));
    QCOMPARE(Sql::Rows(site.localDb(),
                       "SELECT cand_id_end, test_id_end, qtm_id_end FROM tblTransactionLog"),
             QStringList{"5|-1|-1"});
}

void TestPackaging::twoRunsOnOneDayAndTheNextStart()
{
    TestEnv env;
    FixClockOnPackagingDay();
    SiteFixture site(env, SiteFixture::smallSite(3, 2, 1));
    // Each run packages and logs, and then the site gets two more candidates before the next run.
    for (int run = 0; run < 2; ++run) {
        {
            mdlGlobal state;
            QVERIFY(StartWizard(state));
            FakeProgressView progress;
            QVERIFY(mdlDatabase::CopyNewRecords(state, progress) > 0);
            QVERIFY(mdlDatabase::WriteTransactionLog(state));
            // Closing the package ends the run. The braces destroy the state before the next
            // StartWizard.
            state.dbDistribute->Close();
        }
        SiteMaker::AddCandidates(site.localDb(), 2, 7);
    }
    QVERIFY(QFile::exists(site.repository() + "/December052026a.mdb"));
    // The second run on the same day takes letter b and holds only the two candidates added after
    // the first run.
    QVERIFY(QFile::exists(site.repository() + "/December052026b.mdb"));
    QCOMPARE(Sql::Count(site.repository() + "/December052026b.mdb", "tblCandidate"), 2);
    QCOMPARE(Sql::Count(site.repository() + "/December052026b.mdb", "tblTest"), 0);
    QCOMPARE(Sql::Count(site.localDb(), "tblTransactionLog"), 2);

    // The next start reads the row with the greater tr_id: only the two
    // candidates added after the second run are new.
    mdlGlobal state;
    QVERIFY(StartWizard(state));
    // The mark comes from the newest log row: 3 from the first run plus the 2 added before the
    // second run gives 5.
    QCOMPARE(state.lngCandIdEnd, 5);
    QCOMPARE(state.rsNewCandidate->RecordCount(), 2);
    // Eof and Bof both true means the recordset is empty.
    QVERIFY(state.rsNewTest->Eof() && state.rsNewTest->Bof());
}

void TestPackaging::missingPackageColumnEndsAsDBInvalid()
{
    TestEnv env;
    FixClockOnPackagingDay();
    SiteFixture site(env);
    // The template's tblCandidate lacks a column that the copy writes, so the run must end with
    // the format message and write no log row.
    Sql::Exec(site.templateDb(), "ALTER TABLE tblCandidate DROP COLUMN email");
    mdlGlobal state;
    QVERIFY(StartWizard(state));
    FakeProgressView progress;
    QVERIFY(EndsProcess([&] { mdlDatabase::CopyNewRecords(state, progress); }));
    const QString cr(QChar(13));
    QCOMPARE(LastMessage(), "Database not in expected format or is corrupt." + cr +
                                "Click OK to abort the application.");
    QCOMPARE(Sql::Count(site.localDb(), "tblTransactionLog"), 0);
}

void TestPackaging::idsAreNumbersWhateverTheSiteDoes_data()
{
    QTest::addColumn<QString>("type"); // of candidate_id, which is no key
    QTest::addColumn<bool>("idsAsTexts");
    QTest::addColumn<bool>("compactMeanwhile"); // the site compacts between start-up and Begin
    // Without an INTEGER PRIMARY KEY, VACUUM may renumber the rowids, so the copy must go by
    // candidate_id and not by rowid.
    QTest::newRow("no key, compacted while the wizard waits") << "INTEGER" << false << true;
    QTest::newRow("text ids") << "TEXT" << true << false;
    QTest::newRow("untyped, ids stored as texts") << "" << true << true;
}

void TestPackaging::idsAreNumbersWhateverTheSiteDoes()
{
    QFETCH(QString, type);
    QFETCH(bool, idsAsTexts);
    QFETCH(bool, compactMeanwhile);
    TestEnv env;
    FixClockOnPackagingDay();
    // 13 candidates; the last package took them up to 9.
    SiteMaker::Options options = SiteFixture::smallSite(13, 0, 0);
    options.logRows.append({QDateTime(QDate(2026, 12, 1), QTime(8, 0)), 9, -1, -1});
    SiteFixture site(env, options);
    RetypeId(site.localDb(), "tblCandidate", "candidate_id", type, idsAsTexts);
    // Candidates 10 to 13, whether their ids are stored as numbers or as texts, are ordered as
    // numbers.
    const QStringList expected = Sql::Rows(
        site.localDb(),
        "SELECT ss_no FROM tblCandidate WHERE candidate_id IN ('10', '11', '12', '13', 10, 11, "
        "12, 13) ORDER BY CAST(candidate_id AS INTEGER)");
    QCOMPARE(expected.size(), 4);

    // optional lets a fresh state be built in place for the next start, with the old one destroyed
    // first.
    std::optional<mdlGlobal> state(std::in_place);
    QVERIFY(StartWizard(*state));
    // Deleting ids 1 to 3 and compacting renumbers the rowids of the rows that remain.
    if (compactMeanwhile) // rowids are renumbered
        Sql::Exec(site.localDb(), "DELETE FROM tblCandidate WHERE ss_no IN (SELECT ss_no FROM "
                                  "tblCandidate WHERE CAST(candidate_id AS INTEGER) <= 3); VACUUM");
    FakeProgressView progress;
    QCOMPARE(mdlDatabase::CopyNewRecords(*state, progress), 4);
    QVERIFY(mdlDatabase::WriteTransactionLog(*state));
    state->dbDistribute->Close();
    // If compared as texts, '10' sorts below the mark '9'. Only a numeric comparison finds 10 to
    // 13 as new and packages them in that order.
    QCOMPARE(Sql::Rows(state->strPackagePath, "SELECT ss_no FROM tblCandidate"), expected);
    QCOMPARE(Sql::Rows(site.localDb(), "SELECT cand_id_end, typeof(cand_id_end) FROM "
                                       "tblTransactionLog ORDER BY tr_id DESC LIMIT 1"),
             QStringList{"13|integer"});

    // The next start finds nothing new.
    state.emplace();
    // A start with nothing new returns false.
    QVERIFY(!StartWizard(*state));
}

void TestPackaging::idOutsideLongIsRefusedBeforeAnythingIsMade_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("number");
    // 3,000,000,000 is above 2,147,483,647, the largest 32-bit long, so it overflows. Texts, blobs
    // and fractions are not whole numbers and give a type mismatch.
    QTest::newRow("3,000,000,000") << "3000000000" << int(ErrNo::Overflow);
    QTest::newRow("2^63-1") << "9223372036854775807" << int(ErrNo::Overflow);
    QTest::newRow("a text") << "'abc'" << int(ErrNo::TypeMismatch);
    QTest::newRow("a blob") << "x'00'" << int(ErrNo::TypeMismatch);
    QTest::newRow("a fraction") << "12.5" << int(ErrNo::TypeMismatch);
}

void TestPackaging::idOutsideLongIsRefusedBeforeAnythingIsMade()
{
    QFETCH(QString, id);
    QFETCH(int, number);
    TestEnv env;
    FixClockOnPackagingDay();
    SiteFixture site(env, SiteFixture::smallSite(3, 2, 1));
    // With the column untyped, each inserted value keeps its own storage type.
    RetypeId(site.localDb(), "tblTest", "test_id", "");
    Sql::Exec(site.localDb(), "INSERT INTO tblTest (test_id, ss_no) VALUES (" + id + ", 'x')");

    std::optional<mdlGlobal> state(std::in_place);
    QVERIFY(StartWizard(*state));
    FakeProgressView progress;
    QVERIFY(EndsProcess([&] { mdlDatabase::CopyNewRecords(*state, progress); }));
    const QString cr(QChar(13));
    // The message starts with a fixed text, then the error number set between spaces.
    QVERIFY2(LastMessage().startsWith("An error has occurred. The error description is listed "
                                      "below. " +
                                      cr + "Click OK to abort the application." + cr + cr +
                                      QString(" %1  ").arg(number)),
             qPrintable(LastMessage()));
    // The message names the column whose value was refused.
    QVERIFY(LastMessage().contains("test_id"));
    QCOMPARE(Sql::Count(site.localDb(), "tblTransactionLog"), 0);
    // The refusal comes before any package or hidden work file is made in the repository.
    QCOMPARE(QDir(site.repository()).entryList(QDir::Files | QDir::Hidden).size(), 0);

    // Once the row is gone the next start packages normally.
    state.emplace();
    Sql::Exec(site.localDb(), "DELETE FROM tblTest WHERE ss_no = 'x'");
    QVERIFY(StartWizard(*state));
    // With the bad row gone, all 3 + 2 + 1 rows are packaged, and the marks are 3|2|1.
    QCOMPARE(mdlDatabase::CopyNewRecords(*state, progress), 6);
    QVERIFY(mdlDatabase::WriteTransactionLog(*state));
    QCOMPARE(Sql::Rows(site.localDb(), "SELECT cand_id_end, test_id_end, qtm_id_end FROM "
                                       "tblTransactionLog"),
             QStringList{"3|2|1"});
}

// The site deletes its newest candidate and renumbers its newest test while
// the wizard waits at Ready: neither is in the package, and the marks are the
// greatest ids that are.
void TestPackaging::rowsGoneAtReadyAreNotPackagedNorMarked()
{
    TestEnv env;
    FixClockOnPackagingDay();
    SiteMaker::Options options = SiteFixture::smallSite(8, 6, 3);
    // Marks 2/1/0 make candidates 3 to 8, tests 2 to 6 and QTM tests 1 to 3 new at start-up.
    options.logRows.append({QDateTime(QDate(2026, 12, 1), QTime(8, 0)), 2, 1, 0});
    SiteFixture site(env, options);
    std::optional<mdlGlobal> state(std::in_place);
    QVERIFY(StartWizard(*state));
    Sql::Exec(site.localDb(), "DELETE FROM tblCandidate WHERE candidate_id = 8;"
                              "DELETE FROM tblCandidate WHERE candidate_id = 5;"
                              "UPDATE tblTest SET test_id = 60 WHERE test_id = 6");

    FakeProgressView progress;
    // The count still expects 6 + 5 + 3 = 14, the rows found at start-up, though only candidates
    // 3, 4, 6 and 7 and tests 2 to 5 remain to be copied.
    QCOMPARE(mdlDatabase::CopyNewRecords(*state, progress), 6 + 5 + 3);
    QVERIFY(mdlDatabase::WriteTransactionLog(*state));
    state->dbDistribute->Close();
    QCOMPARE(Sql::Rows(state->strPackagePath, "SELECT ss_no FROM tblCandidate"),
             Sql::Rows(site.localDb(), "SELECT ss_no FROM tblCandidate WHERE candidate_id IN "
                                       "(3, 4, 6, 7) ORDER BY candidate_id"));
    QCOMPARE(Sql::Rows(state->strPackagePath, "SELECT ss_no, date_exam, Type FROM tblTest"),
             Sql::Rows(site.localDb(), "SELECT ss_no, date_exam, '04050' FROM tblTest WHERE "
                                       "test_id BETWEEN 2 AND 5 ORDER BY test_id") +
                 Sql::Rows(site.localDb(),
                           "SELECT ss_no, date_exam, Type FROM tblQtmTest ORDER BY test_id"));
    // Candidate 8 is gone and test 6 became 60, which is not in the package, so the marks are 7
    // for candidates, 5 for tests and 3 for QTM tests.
    QCOMPARE(Sql::Rows(site.localDb(), "SELECT cand_id_end, test_id_end, qtm_id_end FROM "
                                       "tblTransactionLog ORDER BY tr_id DESC LIMIT 1"),
             QStringList{"7|5|3"});

    // The renumbered test is new at the next start; the deleted rows are gone.
    state.emplace();
    QVERIFY(StartWizard(*state));
    QVERIFY(state->rsNewCandidate->Eof() && state->rsNewCandidate->Bof());
    QCOMPARE(state->rsNewTest->RecordCount(), 1);
    // The test renumbered to 60 lies beyond the mark 5 and is the only new row.
    QCOMPARE(state->rsNewTest->LastMemberKey().toLongLong(), 60);
}

void TestPackaging::busySiteMakesBeginWait_data()
{
    QTest::addColumn<bool>("wal");
    QTest::addColumn<int>("releaseAfterMs"); // -1: held beyond the wizard's patience
    QTest::newRow("rollback journal, a writer for a while") << false << 700;
    QTest::newRow("WAL, a writer for a while") << true << 700;
    QTest::newRow("a writer that does not let go") << false << -1;
}

// Another program holds the site's write lock when Begin is pressed: the run
// says that it waits, keeps the window's events going, and packages once the
// lock is free; held for too long, it gives up before anything is made.
void TestPackaging::busySiteMakesBeginWait()
{
    QFETCH(bool, wal);
    QFETCH(int, releaseAfterMs);
    TestEnv env;
    FixClockOnPackagingDay();
    SiteFixture site(env, SiteFixture::smallSite(3, 2, 1));
    if (wal)
        Sql::Exec(site.localDb(), "PRAGMA journal_mode=WAL");
    mdlGlobal state;
    QVERIFY(StartWizard(state));
    // The limit goes back to two minutes even when a QVERIFY returns early.
    const auto restore = qScopeGuard([] { mdlDatabase::SetSiteWaitLimit(2 * 60 * 1000); });
    // 1.5 s is the limit when the writer never lets go, so the test ends quickly. 30 s is the
    // limit otherwise, well beyond the 700 ms hold.
    mdlDatabase::SetSiteWaitLimit(releaseAfterMs < 0 ? 1500 : 30000);

    auto writer = std::make_unique<Sql::Connection>(site.localDb());
    // BEGIN IMMEDIATE takes the site's write lock and keeps it until COMMIT.
    writer->exec("BEGIN IMMEDIATE");
    writer->exec("INSERT INTO tblCandidate (candidate_id, ss_no) VALUES (100, 'late')");
    if (releaseAfterMs >= 0)
        QTimer::singleShot(releaseAfterMs, [&] { writer->exec("COMMIT"); });

    FakeProgressView progress;
    QElapsedTimer timer;
    timer.start();
    if (releaseAfterMs < 0) {
        QVERIFY(EndsProcess([&] { mdlDatabase::CopyNewRecords(state, progress); }));
        // The message carries this error number when the lock is never freed.
        QVERIFY2(LastMessage().contains(" 3260  "), qPrintable(LastMessage()));
        QCOMPARE(progress.waiting, QList<bool>{true});
        // The lock is released before the repository and the log are checked.
        writer.reset();
        QCOMPARE(QDir(site.repository())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
        QCOMPARE(Sql::Count(site.localDb(), "tblTransactionLog"), 0);
        return;
    }
    QCOMPARE(mdlDatabase::CopyNewRecords(state, progress), 6);
    // Elapsed time is allowed 50 ms of slack for timer coarseness.
    QVERIFY(timer.elapsed() >= releaseAfterMs - 50); // it waited for the writer
    // The waiting state was shown once and then cleared.
    QCOMPARE(progress.waiting, (QList<bool>{true, false}));
    QVERIFY(mdlDatabase::WriteTransactionLog(state));
    // The candidate inserted by the writer, with id 100, is committed during the wait but is not
    // among the three rows found at start-up.
    QCOMPARE(Sql::Count(state.strPackagePath, "tblCandidate"), 3); // not the one added meanwhile
    // The work file has become the package.
    QCOMPARE(QDir(site.repository() + "/.qtm-unfinished").entryList(QDir::Files | QDir::Hidden),
             QStringList());
    QCOMPARE(Sql::Rows(site.localDb(), "SELECT cand_id_end, test_id_end, qtm_id_end FROM "
                                       "tblTransactionLog"),
             QStringList{"3|2|1"});
}

// A compaction by the site's program writes a new dbLocal.mdb and renames it
// over the old one while the wizard waits for the lock: the run ends with a
// clear message, and nothing is made or written to either file.
void TestPackaging::localDatabaseReplacedWhileWaiting()
{
    TestEnv env;
    FixClockOnPackagingDay();
    SiteFixture site(env, SiteFixture::smallSite(3, 2, 1));
    std::optional<mdlGlobal> state(std::in_place);
    QVERIFY(StartWizard(*state));
    // The old file stays reachable under a second name, to look at after.
    const QString old = env.path("old-dbLocal.mdb");
    // A hard link keeps the old file reachable after rename replaces the name.
    QCOMPARE(
        ::link(QFile::encodeName(site.localDb()).constData(), QFile::encodeName(old).constData()),
        0);

    auto writer = std::make_unique<Sql::Connection>(site.localDb());
    writer->exec("BEGIN IMMEDIATE");
    // After 300 ms, the site is compacted into a new file, which is renamed over the old name
    // while the lock is still held. The rollback then frees the lock on the old file.
    QTimer::singleShot(300, [&] {
        Sql::Exec(site.localDb(), "VACUUM INTO '" + env.path("compacted.mdb") + "'");
        QCOMPARE(::rename(QFile::encodeName(env.path("compacted.mdb")).constData(),
                          QFile::encodeName(site.localDb()).constData()),
                 0);
        writer->exec("ROLLBACK");
    });
    const QByteArray before = FileHash(old);

    FakeProgressView progress;
    QVERIFY(EndsProcess([&] { mdlDatabase::CopyNewRecords(*state, progress); }));
    QVERIFY2(LastMessage().contains("was replaced by another file"), qPrintable(LastMessage()));
    QCOMPARE(progress.waiting, QList<bool>{true});
    writer.reset();
    // Destroying the state before hashing means that any writes it held back would already be on
    // disk.
    state.reset();
    // The old file is byte-for-byte unchanged, and the new file has no log row.
    QCOMPARE(FileHash(old), before);
    QCOMPARE(Sql::Count(site.localDb(), "tblTransactionLog"), 0);
    QCOMPARE(
        QDir(site.repository()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList());
}

int main(int argc, char** argv)
{
    // The child's side of monthFollowsTheSystemLanguage: prints the name of a
    // day's first package.
    if (argc == 3 && QByteArray(argv[1]) == "--package-name") {
        // The child only prints the name, for which a QCoreApplication is enough.
        QCoreApplication app(argc, argv);
        const QDate day = QDate::fromString(QString::fromLatin1(argv[2]), Qt::ISODate);
        std::printf("%s\n", mdlDatabase::PackageFileName(day, 'a').toUtf8().constData());
        return 0;
    }
    // The test run itself uses a full QApplication.
    QApplication app(argc, argv);
    TestPackaging test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_packaging.moc"
