// The package's name: the month as the system's language names it.
#include "wizard/mdlDatabase.h"

#include <QCoreApplication>
#include <QProcess>
#include <QtTest>
#include <cstdio>

class TestPackageName : public QObject
{
    Q_OBJECT
private slots:
    void monthIsTheStandaloneName_data();
    void monthIsTheStandaloneName();
};

void TestPackageName::monthIsTheStandaloneName_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("expected");
    // Languages that decline the month inside a date: the name stands alone.
    QTest::newRow("Polish") << "pl_PL.UTF-8"
                            << "2026-12-05" << QString::fromUtf8("grudzień052026a.mdb");
    QTest::newRow("Russian") << "ru_RU.UTF-8"
                             << "2026-12-05" << QString::fromUtf8("декабрь052026a.mdb");
    QTest::newRow("Czech") << "cs_CZ.UTF-8"
                           << "2026-12-05" << QString::fromUtf8("prosinec052026a.mdb");
    QTest::newRow("Polish May") << "pl_PL.UTF-8"
                                << "2026-05-01" << QString::fromUtf8("maj012026a.mdb");
    // Languages without such a form keep their one name.
    QTest::newRow("English") << "en_US.UTF-8"
                             << "2026-12-05"
                             << "December052026a.mdb";
    QTest::newRow("German") << "de_DE.UTF-8"
                            << "2026-03-07" << QString::fromUtf8("März072026a.mdb");
    QTest::newRow("French") << "fr_FR.UTF-8"
                            << "2026-02-07" << QString::fromUtf8("février072026a.mdb");
}

void TestPackageName::monthIsTheStandaloneName()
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
    child.start(QCoreApplication::applicationFilePath(), {"--package-name", date});
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(), expected);
}

int main(int argc, char** argv)
{
    // The child's side: prints the name of a day's first package.
    if (argc == 3 && QByteArray(argv[1]) == "--package-name") {
        QCoreApplication app(argc, argv);
        const QDate day = QDate::fromString(QString::fromLatin1(argv[2]), Qt::ISODate);
        std::printf("%s\n", mdlDatabase::PackageFileName(day, 'a').toUtf8().constData());
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestPackageName test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_packagename.moc"
