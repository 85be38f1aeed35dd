// The archive's packages as the "copy an earlier package" window lists them.
#include "ArchiveFixture.h"
#include "SiteFixture.h"
#include "Sql.h"
#include "TestSupport.h"

#include "wizard/EarlierPackages.h"
#include "wizard/mdlGlobal.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using mdlDatabase::EarlierPackage;

namespace {
// Keeps the packages' order, so a test can compare the listing order as a plain string list.
QStringList Names(const QList<EarlierPackage>& packages)
{
    QStringList names;
    for (const EarlierPackage& package : packages)
        names << package.name;
    return names;
}
} // namespace

class TestEarlierPackages : public QObject
{
    Q_OBJECT
private slots:
    void packageNames_data();
    void packageNames();
    void listsNewestFirstWithCounts();
    void unreadablePackageKeepsItsPlace();
    void onlyPackagesAreListed();
    void dayAndOrderComeFromTheName();
    void readingChangesNothingInTheArchive();
    void repositoryOfTheSiteFoundAtStart();
};

// An accepted name is a month name in any language, a two-digit day, a four-digit year, one
// lower-case letter and exactly ".mdb". A leading dot, another suffix, an upper-case letter, a
// short year, a missing letter or a missing month rejects it. So does a day that does not exist,
// such as 00.
void TestEarlierPackages::packageNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isPackage");
    QTest::newRow("english") << "December052026a.mdb" << true;
    QTest::newRow("last letter") << "March312027z.mdb" << true;
    QTest::newRow("german") << "März052026b.mdb" << true;
    QTest::newRow("russian") << "Декабрь052026a.mdb" << true;
    QTest::newRow("hidden work file") << ".December052026a.mdb.Xa81Qz" << false;
    QTest::newRow("hidden package name") << ".December052026a.mdb" << false;
    QTest::newRow("upper-case letter") << "December052026A.mdb" << false;
    QTest::newRow("no letter") << "December052026.mdb" << false;
    QTest::newRow("short year") << "December0526a.mdb" << false;
    QTest::newRow("other extension") << "December052026a.mdb.bak" << false;
    QTest::newRow("journal") << "December052026a.mdb-journal" << false;
    QTest::newRow("template") << "dbDistribute.mdb" << false;
    QTest::newRow("no month") << "052026a.mdb" << false;
    // Months whose names hold digits or blanks.
    QTest::newRow("japanese") << "12月132026a.mdb" << true;
    QTest::newRow("korean") << "12월132026b.mdb" << true;
    QTest::newRow("vietnamese") << "Tháng 12132026a.mdb" << true;
    QTest::newRow("no such day") << "December002026a.mdb" << false;
}

void TestEarlierPackages::packageNames()
{
    QFETCH(QString, name);
    QFETCH(bool, isPackage);
    QCOMPARE(mdlDatabase::IsPackageFileName(name), isPackage);
}

void TestEarlierPackages::listsNewestFirstWithCounts()
{
    TestEnv env;
    SiteFixture site(env);
    const QDateTime day(QDate(2026, 12, 5), QTime(14, 30, 15));
    // The arguments give the name, the candidate count, the test count and the file's written
    // time; the oldest entry below reads back 4, 7 and day minus five days.
    MakeArchivedPackage(site, "November302026a.mdb", 4, 7, day.addDays(-5));
    MakeArchivedPackage(site, "December052026a.mdb", 1, 2, day);
    // Both December 5 packages share a day and a written second, and "b" is listed before "a".
    MakeArchivedPackage(site, "December052026b.mdb", 0, 3, day); // same second: the later letter
    MakeArchivedPackage(site, "December012026a.mdb", 2, 0, day.addDays(-4));
    // Snapshot of the repository taken before listing; it is compared again after listing to show
    // that nothing was added or changed.
    const auto before = DirectorySnapshot(site.repository());

    const QList<EarlierPackage> packages = mdlDatabase::ListEarlierPackages(site.repository());
    QCOMPARE(Names(packages), QStringList({"December052026b.mdb", "December052026a.mdb",
                                           "December012026a.mdb", "November302026a.mdb"}));
    const EarlierPackage& oldest = packages.last();
    QCOMPARE(oldest.candidates, std::optional<qint64>(4));
    QCOMPARE(oldest.tests, std::optional<qint64>(7));
    QCOMPARE(oldest.made, day.addDays(-5));
    QCOMPARE(oldest.size, QFileInfo(site.repository() + "/November302026a.mdb").size());
    QCOMPARE(oldest.path, site.repository() + "/November302026a.mdb");
    // A count of zero is a present value of 0, not an empty optional.
    QCOMPARE(packages.first().candidates, std::optional<qint64>(0));
    QCOMPARE(packages.first().tests, std::optional<qint64>(3));

    // Reading the counts leaves the archive as it was: no journal, no change.
    QCOMPARE(DirectorySnapshot(site.repository()), before);
}

void TestEarlierPackages::unreadablePackageKeepsItsPlace()
{
    TestEnv env;
    SiteFixture site(env);
    const QDateTime day(QDate(2026, 12, 5), QTime(9, 0));
    MakeArchivedPackage(site, "December032026a.mdb", 1, 1, day.addDays(-2));
    MakeArchivedPackage(site, "December052026a.mdb", 2, 2, day);
    // Not a database, and a database without the package's tables.
    const QString garbage = site.repository() + "/December042026a.mdb";
    WriteTestFile(garbage, QByteArray(4096, 'x'));
    SetFileWritten(garbage, day.addDays(-1));
    const QString foreign = site.repository() + "/December042026b.mdb";
    // An empty file turned into a database that holds only an unrelated table.
    WriteTestFile(foreign, "");
    Sql::Exec(foreign, "CREATE TABLE other (x)");
    SetFileWritten(foreign, day.addDays(-1));
    // An empty file, as a disk that filled up might leave.
    WriteTestFile(site.repository() + "/December052026b.mdb", "");
    const auto before = DirectorySnapshot(site.repository());

    const QList<EarlierPackage> packages = mdlDatabase::ListEarlierPackages(site.repository());
    // All five files are still listed, readable or not; each unreadable one just has no counts.
    QCOMPARE(packages.size(), 5);
    QHash<QString, EarlierPackage> byName;
    for (const EarlierPackage& package : packages)
        byName.insert(package.name, package);
    QCOMPARE(byName["December052026a.mdb"].candidates, std::optional<qint64>(2));
    QCOMPARE(byName["December032026a.mdb"].tests, std::optional<qint64>(1));
    for (const QString name :
         {"December042026a.mdb", "December042026b.mdb", "December052026b.mdb"}) {
        // Neither count is set for any of the three unreadable files.
        QVERIFY2(!byName[name].candidates && !byName[name].tests, qPrintable(name));
    }
    QCOMPARE(DirectorySnapshot(site.repository()), before);
}

void TestEarlierPackages::onlyPackagesAreListed()
{
    TestEnv env;
    SiteFixture site(env);
    const QDateTime day(QDate(2026, 12, 5), QTime(9, 0));
    MakeArchivedPackage(site, "December052026a.mdb", 1, 1, day);
    const QString repo = site.repository();
    // A hidden work file, a text file, a journal, a directory with a package's name and a symbolic
    // link with a package's name are all left out. Only the plain file is listed, even though the
    // link points to a good package.
    WriteTestFile(repo + "/.December052026b.mdb.Ab12Cd", "work file of a killed run");
    WriteTestFile(repo + "/notes.txt", "x");
    WriteTestFile(repo + "/December052026a.mdb-journal", "");
    QVERIFY(QDir(repo).mkdir("December062026a.mdb"));
    QVERIFY(QFile::link(repo + "/December052026a.mdb", repo + "/December072026a.mdb"));

    QCOMPARE(Names(mdlDatabase::ListEarlierPackages(repo)), QStringList{"December052026a.mdb"});
    // A repository directory that does not exist gives an empty list.
    QVERIFY(mdlDatabase::ListEarlierPackages(env.path("no-such-directory")).isEmpty());
}

void TestEarlierPackages::repositoryOfTheSiteFoundAtStart()
{
    TestEnv env;
    mdlGlobal state;
    // A fresh mdlGlobal has no local path, so no repository is found. Once strLocalPath is the
    // site's local database, the site's repository is returned with a trailing slash.
    QVERIFY(mdlDatabase::RepositoryDirectory(state).isEmpty());
    SiteFixture site(env);
    state.strLocalPath = site.localDb();
    QCOMPARE(mdlDatabase::RepositoryDirectory(state), site.repository() + "/");
}

// The day and the order come from the name, whatever the files' times say
// (an archive copied without them), in any language the wizard wrote.
void TestEarlierPackages::dayAndOrderComeFromTheName()
{
    TestEnv env;
    SiteFixture site(env);
    // All the written times contradict the names. January022027a was written 400 days before the
    // others, yet it comes first, and December052026b, written 60 seconds before "a", still comes
    // before it.
    const QDateTime copied(QDate(2027, 3, 1), QTime(10, 0));
    MakeArchivedPackage(site, "December052026a.mdb", 1, 0, copied);
    MakeArchivedPackage(site, "December052026b.mdb", 2, 0, copied.addSecs(-60)); // reversed
    MakeArchivedPackage(site, "November302026a.mdb", 3, 0, copied.addSecs(60));
    MakeArchivedPackage(site, "12月132026a.mdb", 4, 0, copied);
    MakeArchivedPackage(site, "Tháng 12132026b.mdb", 5, 0, copied);
    MakeArchivedPackage(site, "January022027a.mdb", 6, 0, copied.addDays(-400));

    const QList<EarlierPackage> packages = mdlDatabase::ListEarlierPackages(site.repository());
    QCOMPARE(Names(packages),
             QStringList({"January022027a.mdb", "Tháng 12132026b.mdb", "12月132026a.mdb",
                          "December052026b.mdb", "December052026a.mdb", "November302026a.mdb"}));
    // Index 1 is "Tháng 12132026b" and index 2 is "12月132026a": both fall on December 13, 2026, so
    // the later letter "b" comes first even across languages.
    QCOMPARE(packages[1].candidates, std::optional<qint64>(5));
    QCOMPARE(packages[2].candidates, std::optional<qint64>(4));
    // The day of the name; the file's time of day only when written that day.
    QCOMPARE(packages[2].made.date(), QDate(2026, 12, 13));
    // 12月132026a was written in March 2027, not on its day, so madeTime is empty and only the date
    // comes from the name.
    QVERIFY(!packages[2].madeTime);
    QCOMPARE(packages[4].made.date(), QDate(2026, 12, 5));

    // This file is written on the day its name gives, so madeTime is set and made holds the full
    // time, 9:05. It is at index 1 because January022027a is still newer.
    MakeArchivedPackage(site, "December312026a.mdb", 1, 0,
                        QDateTime(QDate(2026, 12, 31), QTime(9, 5)));
    const EarlierPackage same = mdlDatabase::ListEarlierPackages(site.repository()).at(1);
    QCOMPARE(same.name, QString("December312026a.mdb"));
    QVERIFY(same.madeTime);
    QCOMPARE(same.made, QDateTime(QDate(2026, 12, 31), QTime(9, 5)));

    // Equal days and letters in two languages: the later file first.
    MakeArchivedPackage(site, "Dezember052026b.mdb", 1, 0, copied.addSecs(30));
    QStringList names = Names(mdlDatabase::ListEarlierPackages(site.repository()));
    QVERIFY(names.indexOf("Dezember052026b.mdb") + 1 == names.indexOf("December052026b.mdb"));
}

// Listing never creates or changes a file in the archive, whatever journal
// mode a package was left in, and a package whose table is a view that never
// ends is not run.
void TestEarlierPackages::readingChangesNothingInTheArchive()
{
    TestEnv env;
    SiteFixture site(env);
    const QString repo = site.repository();
    const QDateTime day(QDate(2026, 12, 5), QTime(9, 0));
    MakeArchivedPackage(site, "December052026a.mdb", 3, 4, day);
    Sql::Exec(repo + "/December052026a.mdb", "PRAGMA journal_mode=WAL");
    // The package is left in WAL journal mode; listing it must still not create -wal or -shm
    // files.
    QCOMPARE(Sql::Scalar(repo + "/December052026a.mdb", "PRAGMA journal_mode").toString(),
             QString("wal"));
    MakeArchivedPackage(site, "December042026a.mdb", 0, 0, day.addDays(-1));
    // tblTest becomes a recursive view that never ends. Listing reports that the package has no
    // table tblTest, so a view does not count as the table and is never queried.
    Sql::Exec(repo + "/December042026a.mdb",
              "DROP TABLE tblTest; CREATE VIEW tblTest AS WITH RECURSIVE r(x) AS (SELECT 1 "
              "UNION ALL SELECT x + 1 FROM r) SELECT x FROM r");
    SetFileWritten(repo + "/December042026a.mdb", day.addDays(-1));
    const auto before = DirectorySnapshot(repo);
    // Only the two package files are present before listing; the earlier Sql calls left no side
    // files.
    QCOMPARE(before.keys(), QStringList({"December042026a.mdb", "December052026a.mdb"}));

    const QList<EarlierPackage> packages = mdlDatabase::ListEarlierPackages(repo);
    QCOMPARE(packages.size(), 2);
    QCOMPARE(packages[0].candidates, std::optional<qint64>(3));
    QCOMPARE(packages[0].tests, std::optional<qint64>(4));
    QVERIFY(!packages[1].readable());
    QCOMPARE(packages[1].problem, QString("it has no table tblTest"));
    QCOMPARE(DirectorySnapshot(repo), before); // no -wal, no -shm, not a byte changed

    // Rows still in a package's write-ahead log are not in its file: it
    // cannot be read as it stands, and nothing is rolled into it.
    {
        // The open connection, with automatic checkpoints off, keeps the inserted row in the -wal
        // file. Listing reports the log problem, and the directory, log included, stays exactly as
        // it was.
        Sql::Connection holder(repo + "/December052026a.mdb");
        holder.exec("PRAGMA wal_autocheckpoint=0");
        holder.exec("INSERT INTO tblCandidate (ss_no) VALUES ('x')");
        const auto withLog = DirectorySnapshot(repo);
        const QList<EarlierPackage> again = mdlDatabase::ListEarlierPackages(repo);
        QCOMPARE(again[0].problem, QString("part of it is still in its write-ahead log"));
        QCOMPARE(DirectorySnapshot(repo), withLog);
    }
}

QTEST_GUILESS_MAIN(TestEarlierPackages)
#include "tst_earlierpackages.moc"
