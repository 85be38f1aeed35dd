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
    void repositoryOfTheSiteFoundAtStart();
};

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
    MakeArchivedPackage(site, "November302026a.mdb", 4, 7, day.addDays(-5));
    MakeArchivedPackage(site, "December052026a.mdb", 1, 2, day);
    MakeArchivedPackage(site, "December052026b.mdb", 0, 3, day); // same second: the later letter
    MakeArchivedPackage(site, "December012026a.mdb", 2, 0, day.addDays(-4));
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
    WriteTestFile(foreign, "");
    Sql::Exec(foreign, "CREATE TABLE other (x)");
    SetFileWritten(foreign, day.addDays(-1));
    // An empty file, as a disk that filled up might leave.
    WriteTestFile(site.repository() + "/December052026b.mdb", "");
    const auto before = DirectorySnapshot(site.repository());

    const QList<EarlierPackage> packages = mdlDatabase::ListEarlierPackages(site.repository());
    QCOMPARE(packages.size(), 5);
    QHash<QString, EarlierPackage> byName;
    for (const EarlierPackage& package : packages)
        byName.insert(package.name, package);
    QCOMPARE(byName["December052026a.mdb"].candidates, std::optional<qint64>(2));
    QCOMPARE(byName["December032026a.mdb"].tests, std::optional<qint64>(1));
    for (const QString name :
         {"December042026a.mdb", "December042026b.mdb", "December052026b.mdb"}) {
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
    WriteTestFile(repo + "/.December052026b.mdb.Ab12Cd", "work file of a killed run");
    WriteTestFile(repo + "/notes.txt", "x");
    WriteTestFile(repo + "/December052026a.mdb-journal", "");
    QVERIFY(QDir(repo).mkdir("December062026a.mdb"));
    QVERIFY(QFile::link(repo + "/December052026a.mdb", repo + "/December072026a.mdb"));

    QCOMPARE(Names(mdlDatabase::ListEarlierPackages(repo)), QStringList{"December052026a.mdb"});
    QVERIFY(mdlDatabase::ListEarlierPackages(env.path("no-such-directory")).isEmpty());
}

void TestEarlierPackages::repositoryOfTheSiteFoundAtStart()
{
    TestEnv env;
    QVERIFY(mdlDatabase::RepositoryDirectory().isEmpty());
    SiteFixture site(env);
    mdlGlobal::strLocalPath = site.localDb();
    QCOMPARE(mdlDatabase::RepositoryDirectory(), site.repository() + "/");
}

QTEST_GUILESS_MAIN(TestEarlierPackages)
#include "tst_earlierpackages.moc"
