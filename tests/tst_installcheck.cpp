/*
 * Tests the installation check. The check reads the uninstall value of one key from the file at
 * Registry::MachineFilePath(). It takes the text after the value's first blank, or the whole value
 * when there is none, up to the first "INSTALL.LOG" as the install directory, then tells whether
 * that directory exists. failureTable runs GetInstallPath and InstallationMissing over one table
 * of file contents, site folders and expected status, directory and caption on a FakeStartupView.
 * markerMissingEndsProgram covers values with no marker, where the check ends the process with one
 * error message instead of returning.
 */
#include "FakeStartupView.h"
#include "TestSupport.h"

#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "wizard/InstallationCheck.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

// Both messages separate their paragraphs with two CR characters, and the view's captions must
// match them character for character.
const QString CR(QChar(13));
const QString NotInstalled = "An install of the ZVK QTM Database System was not found." + CR + CR +
                             "To correct this problem, re-install the database system. The setup "
                             "program, zoVevUd.exe can be found on your CD.";
const QString ExpectedPlace = "ZVK QTM Database System was not found in the expected place." + CR +
                              CR +
                              "To correct this problem, re-install the database system.The setup "
                              "program, zoVevUd.exe can be found on your CD.";

// The header line of the uninstall key in the registry file; the "lower-case key path" row shows
// that the key is matched regardless of case.
const QByteArray Section =
    "[Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ZVK QTM Database System]\n";

// How a row prepares the registry file: not written, written with the row's content, or replaced
// by a directory at the same path so it cannot be read as a file.
enum class Machine
{
    Absent,
    Written,
    Unreadable
};

} // namespace

class TestInstallCheck : public QObject
{
    Q_OBJECT
private slots:
    void failureTable_data();
    void failureTable();
    void markerMissingEndsProgram_data();
    void markerMissingEndsProgram();
};

// $ROOT in the file and in the expectations stands for the test's scratch
// directory; "site" is created there when the row asks for it.
void TestInstallCheck::failureTable_data()
{
    QTest::addColumn<int>("machine");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("siteExists");
    // The status that GetInstallPath reports; 0 is the only value for which it also returns a
    // directory.
    QTest::addColumn<long>("status");
    QTest::addColumn<QString>("directory");
    QTest::addColumn<bool>("missing");
    QTest::addColumn<QString>("caption");
    // When above 0, a quoted UninstallString of exactly this many bytes is added after the row's
    // content.
    QTest::addColumn<int>("padTo");

    // The text after the first blank, up to the INSTALL.LOG marker, is the directory:
    // "$ROOT/site/".
    const QByteArray command = "UninstallString=/usr/bin/zvk-uninstall $ROOT/site/INSTALL.LOG\n";
    const int file = int(Machine::Written);

    QTest::newRow("no registry file")
        << int(Machine::Absent) << QByteArray() << true << 2L << "" << true << NotInstalled << 0;
    QTest::newRow("file unreadable") << int(Machine::Unreadable) << QByteArray() << true << 5L << ""
                                     << true << NotInstalled << 0;
    QTest::newRow("key missing") << file << QByteArray("[Software\\Other]\n" + command) << true
                                 << 2L << "" << true << NotInstalled << 0;
    QTest::newRow("value missing") << file << QByteArray(Section + "DisplayName=ZVK\n") << true
                                   << 2L << "" << true << NotInstalled << 0;
    QTest::newRow("directory present")
        << file << QByteArray(Section + command) << true << 0L << "$ROOT/site/" << false << "" << 0;
    QTest::newRow("directory missing") << file << QByteArray(Section + command) << false << 0L
                                       << "$ROOT/site/" << true << ExpectedPlace << 0;
    QTest::newRow("lower-case key path") << file << QByteArray(Section.toLower() + command) << true
                                         << 0L << "$ROOT/site/" << false << "" << 0;
    QTest::newRow("blanks around the command")
        << file
        << QByteArray(Section +
                      "UninstallString=\"   /usr/bin/zvk-uninstall $ROOT/site/INSTALL.LOG   \"\n")
        << true << 0L << "$ROOT/site/" << false << "" << 0;
    // The value is split at its first blank, so the directory becomes "tools/uninst $ROOT/site/".
    // That path does not exist even though site does.
    QTest::newRow("blank inside the uninstaller's path")
        << file
        << QByteArray(Section + "UninstallString=/opt/zvk tools/uninst $ROOT/site/INSTALL.LOG\n")
        << true << 0L << "tools/uninst $ROOT/site/" << true << ExpectedPlace << 0;
    QTest::newRow("no blank at all")
        << file << QByteArray(Section + "UninstallString=$ROOT/site/INSTALL.LOG\n") << true << 0L
        << "$ROOT/site/" << false << "" << 0;
    // Only the text before the first INSTALL.LOG counts, so the trailing "INSTALL.LOG.old" is
    // dropped.
    QTest::newRow("cut at the first marker")
        << file
        << QByteArray(Section + "UninstallString=/u $ROOT/site/INSTALL.LOGINSTALL.LOG.old\n")
        << true << 0L << "$ROOT/site/" << false << "" << 0;
    // An entry written on the other system: a drive path, which names no
    // directory here.
    QTest::newRow("Windows-style entry")
        << file
        << QByteArray(Section +
                      "UninstallString=C:\\\\WINDOWS\\\\UNINST.EXE C:\\\\SiteData\\\\INSTALL.LOG\n")
        << true << 0L << "C:\\SiteData\\" << true << ExpectedPlace << 0;
    // The read stores at most 255 bytes with the terminating zero.
    QTest::newRow("254 bytes fit")
        << file << Section << true << 0L << "$ROOT/site/" << false << "" << 254;
    // Counting the terminating zero, 254 bytes need 255 and fit. 255 bytes need 256, so the read
    // fails with status 234 and returns no directory.
    QTest::newRow("255 bytes do not fit")
        << file << Section << true << 234L << "" << true << NotInstalled << 255;
}

void TestInstallCheck::failureTable()
{
    QFETCH(int, machine);
    QFETCH(QByteArray, content);
    QFETCH(bool, siteExists);
    QFETCH(long, status);
    QFETCH(QString, directory);
    QFETCH(bool, missing);
    QFETCH(QString, caption);
    QFETCH(int, padTo);

    TestEnv env;
    const QString root = env.root();
    // $ROOT in the expected directory becomes the scratch root as text; in the file content it is
    // replaced further down with the root's file-name bytes.
    directory.replace("$ROOT", root);
    if (siteExists)
        QVERIFY(QDir().mkpath(root + "/site"));
    if (machine == int(Machine::Written)) {
        QFile file(Registry::MachineFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        content.replace("$ROOT", QFile::encodeName(root));
        if (padTo > 0) {
            // Trailing blanks, kept by the quotes, bring the value to padTo bytes.
            QByteArray command = "/u " + QFile::encodeName(root) + "/site/INSTALL.LOG";
            // A root longer than padTo would make the padding count negative, so such a row fails
            // here instead.
            QVERIFY(command.size() <= padTo);
            command += QByteArray(padTo - command.size(), ' ');
            content += "UninstallString=\"" + command + "\"\n";
        }
        file.write(content);
    } else if (machine == int(Machine::Unreadable)) {
        // A directory at the file's path makes the file present but unreadable, which the table
        // expects as status 5.
        QVERIFY(QDir().mkpath(Registry::MachineFilePath()));
    }

    // Starts at -1 so that a call which never sets the status cannot match any row.
    long gotStatus = -1;
    QCOMPARE(GetInstallPath(gotStatus), status == 0 ? directory : QString());
    QCOMPARE(gotStatus, status);

    FakeStartupView view;
    // Seeded with text no row expects, so the check must overwrite it: with the directory it
    // found, or with empty text when the value cannot be read.
    QString gotDirectory = "not there";
    QCOMPARE(InstallationMissing(gotDirectory, view), missing);
    QCOMPARE(gotDirectory, directory);
    // A caption is set only on the rows where the check reports a missing installation, and never
    // more than one.
    QCOMPARE(view.errMsgCaptions, caption.isEmpty() ? QStringList() : QStringList{caption});
    // The caller makes the label visible; the path label is not touched.
    QVERIFY(!view.errMsgShown);
    QVERIFY(view.pathName.isNull());
    QVERIFY(!view.pathNameShown);
    QVERIFY(MessageBox::history().isEmpty());
}

void TestInstallCheck::markerMissingEndsProgram_data()
{
    QTest::addColumn<QByteArray>("command");
    // A lower-case "install.log" is not taken as the marker, so the marker search, unlike the key
    // match, depends on case.
    QTest::newRow("lower-case marker") << QByteArray("/usr/bin/zvk-uninstall /srv/qtm/install.log");
    QTest::newRow("no marker") << QByteArray("/usr/bin/zvk-uninstall /srv/qtm/");
    QTest::newRow("empty value") << QByteArray("");
}

void TestInstallCheck::markerMissingEndsProgram()
{
    QFETCH(QByteArray, command);
    TestEnv env;
    QFile file(Registry::MachineFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(Section + "UninstallString=" + command + "\n");
    file.close();

    FakeStartupView view;
    QString directory;
    bool returned = false;
    QVERIFY(EndsProcess([&] {
        InstallationMissing(directory, view);
        returned = true;
    }));
    // EndsProcess stops the run before the lambda's last line, so returned staying false shows
    // that InstallationMissing never came back.
    QVERIFY(!returned);
    QVERIFY(view.errMsgCaptions.isEmpty());
    // The failure shows exactly one message box, carrying error 5, and sets no caption on the
    // view.
    QCOMPARE(MessageBox::history().size(), 1);
    QVERIFY(LastMessage().startsWith("An error has occurred."));
    QVERIFY(LastMessage().endsWith(" 5  Invalid procedure call or argument"));
}

QTEST_GUILESS_MAIN(TestInstallCheck)
#include "tst_installcheck.moc"
