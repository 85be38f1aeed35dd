/*
 * Tests the About box: its version text, its controls, its closing, and its System Info button.
 * The button looks for a program under two registry values read from the machine file, then on
 * PATH among known desktop programs. It hands the program it finds to the program starter, and
 * shows one message when it finds none or the start fails. GetKeyValue and KeepValue are also
 * called directly, on registry values and on raw value bytes.
 */
#include "FormSupport.h"
#include "TestSupport.h"

#include "platform/MessageBox.h"
#include "platform/ProgramStart.h"
#include "platform/Registry.h"
#include "runtime/AppError.h"
#include "ui/frmAbout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// This is the one message the box shows when System Info finds no program or cannot start it.
const QString Unavailable = QStringLiteral("System Information Is Unavailable At This Time");

void WriteMachineFile(const QString& content)
{
    // The registry values the box reads come from this file. Truncate drops anything left from an
    // earlier data row.
    QFile file(Registry::MachineFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content.toUtf8());
}

void Touch(const QString& path)
{
    QFile file(path);
    // Opening for writing creates an empty file; only the file's existence matters to the box.
    QVERIFY(file.open(QIODevice::WriteOnly));
}

} // namespace

class TestAbout : public QObject
{
    Q_OBJECT
private slots:
    // The desktop's programs are looked for on PATH: each test has one of
    // its own, empty unless the test puts a program there.
    void init()
    {
        // PATH is saved before it is replaced and restored in cleanup, so each test searches only
        // m_bin.
        m_oldPath = qgetenv("PATH");
        QVERIFY(m_bin.isValid());
        qputenv("PATH", QFile::encodeName(m_bin.path()));
    }
    void cleanup()
    {
        // An empty starter removes a test's recording starter, so sysInfoStartsTheProgramFound
        // starts its program for real.
        ProgramStart::setStarter({});
        qputenv("PATH", m_oldPath);
        // m_bin is shared by every test function, so the files a test put there are removed to
        // leave the next test's PATH empty.
        for (const QString& name : QDir(m_bin.path()).entryList(QDir::Files))
            QFile::remove(m_bin.filePath(name));
    }

    void versionText_data();
    void versionText();
    void loadSetsCaptionTitleAndVersion();
    void okAndEscClose();
    void sysInfo_data();
    void sysInfo();
    void getKeyValue();
    void keepValue_data();
    void keepValue();
    void zeroByteValueRaises();
    void sysInfoFromPath_data();
    void sysInfoFromPath();
    void sysInfoStartsTheProgramFound();
    void everyControlHasAName();

private:
    QByteArray m_oldPath;
    QTemporaryDir m_bin;
};

void TestAbout::versionText_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("revision");
    QTest::addColumn<QString>("expected");
    // The numbers are written plainly with no padding: 2, 0, 12 gives 2.0.12.
    QTest::newRow("release") << 2 << 0 << 9 << "Version 2.0.9";
    QTest::newRow("no leading zeros") << 2 << 0 << 12 << "Version 2.0.12";
    QTest::newRow("wide numbers") << 10 << 11 << 105 << "Version 10.11.105";
}

void TestAbout::versionText()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, revision);
    QFETCH(QString, expected);
    QCOMPARE(VersionText(major, minor, revision), expected);
}

void TestAbout::loadSetsCaptionTitleAndVersion()
{
    frmAbout box;
    // The caption, labels, logo and buttons are checked on a box that was built but never shown.
    QCOMPARE(box.windowTitle(), QString("About QTM Database Assistant Wizard"));
    QCOMPARE(box.findChild<QLabel*>("lblTitle")->text(), QString("QTM Database Assistant Wizard"));
    QCOMPARE(box.findChild<QLabel*>("lblVersion")->text(), QString("Version 2.0.9"));
    QCOMPARE(box.findChild<QLabel*>("lblDescription")->text(),
             QString("This application will package up student information and test scores for "
                     "students who take the ZVK QTM Simulation Series."));
    // QVERIFY2 names the missing control when the check fails.
    for (const char* name : {"SSPanel2", "lblFor", "Picture1", "imgLogo", "lblDisclaimer"})
        QVERIFY2(box.findChild<QWidget*>(name) != nullptr, name);
    QVERIFY(!box.findChild<QLabel*>("imgLogo")->pixmap().isNull());
    QCOMPARE(box.findChild<QLabel*>("imgLogo")->pixmap().size(), QSize(150, 36));

    auto* ok = box.findChild<QPushButton*>("cmdOK");
    auto* sysInfo = box.findChild<QPushButton*>("cmdSysInfo");
    QVERIFY(ok->isDefault());
    QCOMPARE(sysInfo->text(), QString("&System Info..."));
    // OK is the default button, and Tab moves from it straight to System Info.
    QCOMPARE(ok->nextInFocusChain(), sysInfo);
}

void TestAbout::okAndEscClose()
{
    {
        // Each way of closing is tried on a fresh box, shown and exposed first, so the click and
        // the key reach a visible window.
        frmAbout box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.findChild<QPushButton*>("cmdOK")->click();
        QVERIFY(!box.isVisible());
    }
    {
        frmAbout box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QTest::keyClick(&box, Qt::Key_Escape);
        QVERIFY(!box.isVisible());
    }
}

// %DIR% in the registry text stands for a folder that exists; when
// "withProgram" is set it holds MSINFO32.EXE.
void TestAbout::sysInfo_data()
{
    QTest::addColumn<QString>("registry");
    QTest::addColumn<bool>("withProgram");
    QTest::addColumn<bool>("startSucceeds");
    QTest::addColumn<QString>("started"); // what was handed to the starter; empty: nothing

    // Location 1 holds the program's full path; location 2 holds only a folder, to which the box
    // adds MSINFO32.EXE.
    const QString loc1 = "[SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\nPATH=/opt/sysinfo/show\n";
    const QString loc2 = "[SOFTWARE\\Microsoft\\Shared Tools Location]\nMSINFO=%DIR%\n";

    // Location 1's path is handed on without checking that a file is there.
    QTest::newRow("location 1, file not tested") << loc1 << false << true << "/opt/sysinfo/show";
    // Both locations are set and the folder holds the program, yet location 1 is used.
    QTest::newRow("location 1 before location 2")
        << loc1 + loc2 << true << true << "/opt/sysinfo/show";
    QTest::newRow("location 2 with the program") << loc2 << true << true << "%DIR%/MSINFO32.EXE";
    // A folder without MSINFO32.EXE counts as not found. PATH holds no program either, so the
    // message is shown.
    QTest::newRow("location 2 without the program") << loc2 << false << true << QString();
    QTest::newRow("neither location") << QString() << false << true << QString();
    QTest::newRow("other values only") << "[SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\nVERSION=5\n"
                                       << true << true << QString();
    // The starter is asked and fails, and the message follows.
    QTest::newRow("program does not start") << loc1 << false << false << "/opt/sysinfo/show";
    // An empty PATH value is still handed to the starter, as an empty name. This row makes that
    // start fail, so the message follows.
    QTest::newRow("location 1 empty") << "[SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\nPATH=\n"
                                      << false << false << "";
    // A value of no bytes has no last byte to look at: the lookup fails as a
    // whole, location 2 is not asked, and the one message is shown.
    QTest::newRow("location 1 of zero bytes")
        << "[SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\nPATH=hex:\n" + loc2 << true << true
        << QString();
    // 1023 characters and the terminating zero fill the buffer exactly; one
    // more does not fit, and location 2 is asked.
    const QString fits = "/" + QString(1022, 'x');
    // The first path is 1023 characters and the second 1024.
    const QString tooLong = "/" + QString(1023, 'x');
    QTest::newRow("location 1 fills the buffer")
        << "[SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\nPATH=" + fits + "\n" + loc2 << true << true
        << fits;
    QTest::newRow("location 1 longer than the buffer")
        << "[SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\nPATH=" + tooLong + "\n" + loc2 << true
        << true << "%DIR%/MSINFO32.EXE";
}

void TestAbout::sysInfo()
{
    QFETCH(QString, registry);
    QFETCH(bool, withProgram);
    QFETCH(bool, startSucceeds);
    QFETCH(QString, started);

    TestEnv env;
    // The folder is made under the test's own root, so %DIR% becomes a path that really exists.
    const QString folder = env.path("tools");
    QVERIFY(QDir().mkpath(folder));
    if (withProgram)
        Touch(folder + "/MSINFO32.EXE");
    WriteMachineFile(registry.replace("%DIR%", folder));

    QStringList starts;
    // The starter records every program it is handed instead of running it, and answers with the
    // row's startSucceeds.
    ProgramStart::setStarter([&](const QString& program) {
        starts << program;
        return startSucceeds;
    });

    frmAbout box;
    box.show();
    box.findChild<QPushButton*>("cmdSysInfo")->click();

    // A null expected value means nothing is handed on. An empty one, as in the empty-value row,
    // expects one empty name. started is rewritten in place from %DIR% to the real folder.
    const QStringList expectedStarts =
        started.isNull() ? QStringList() : QStringList{started.replace("%DIR%", folder)};
    QCOMPARE(starts, expectedStarts);
    // The message is expected when nothing was handed on or the start failed. Each such case shows
    // exactly one OK-only box with the wizard's title.
    const bool failed = started.isNull() || !startSucceeds;
    if (failed) {
        QCOMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history().first().text, Unavailable);
        QCOMPARE(MessageBox::history().first().style, MessageBox::vbOKOnly);
        QCOMPARE(MessageBox::history().first().title, QString("QTM Database Assistant Wizard"));
    } else {
        QVERIFY(MessageBox::history().isEmpty());
    }
    // Neither starting a program nor showing the message closes the About box.
    QVERIFY(box.isVisible()); // the box stays open either way
}

// Without a program in the registry, the first of the desktops' programs
// installed on PATH is started.
void TestAbout::sysInfoFromPath_data()
{
    QTest::addColumn<QString>("registry");
    QTest::addColumn<QStringList>("programs");   // executable files on PATH
    QTest::addColumn<QStringList>("plainFiles"); // files on PATH that cannot run
    QTest::addColumn<QString>("started");        // %BIN% is the PATH directory; null: nothing

    const QString loc1 = "[SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\nPATH=/opt/sysinfo/show\n";
    // /nowhere does not exist, so location 2 finds no program and the search goes on to PATH.
    const QString loc2 = "[SOFTWARE\\Microsoft\\Shared Tools Location]\nMSINFO=/nowhere\n";
    QTest::newRow("one installed")
        << QString() << QStringList{"hardinfo"} << QStringList() << "%BIN%/hardinfo";
    // The rows fix the order: gnome-system-monitor comes before kinfocenter, and kinfocenter
    // before mate-system-monitor and hardinfo, whatever order the files are made in.
    QTest::newRow("the earlier in the order")
        << QString() << QStringList{"mate-system-monitor", "kinfocenter", "hardinfo"}
        << QStringList() << "%BIN%/kinfocenter";
    QTest::newRow("GNOME's first")
        << QString() << QStringList{"kinfocenter", "gnome-system-monitor"} << QStringList()
        << "%BIN%/gnome-system-monitor";
    QTest::newRow("a file that cannot run is passed over")
        << QString() << QStringList{"mate-system-monitor"} << QStringList{"gnome-system-monitor"}
        << "%BIN%/mate-system-monitor";
    QTest::newRow("location 2 without its program")
        << loc2 << QStringList{"kinfocenter"} << QStringList() << "%BIN%/kinfocenter";
    QTest::newRow("the registry first")
        << loc1 << QStringList{"kinfocenter"} << QStringList() << "/opt/sysinfo/show";
    QTest::newRow("none that can run")
        << QString() << QStringList() << QStringList{"hardinfo"} << QString();
    // htop can run but is not one of the listed programs, so nothing starts.
    QTest::newRow("another program of that kind is not one of them")
        << QString() << QStringList{"htop"} << QStringList() << QString();
}

void TestAbout::sysInfoFromPath()
{
    QFETCH(QString, registry);
    QFETCH(QStringList, programs);
    QFETCH(QStringList, plainFiles);
    QFETCH(QString, started);

    TestEnv env;
    WriteMachineFile(registry);
    // Every name becomes a shell script. Only names in programs get the owner's execute bit, so
    // the rest are on PATH but cannot run.
    for (const QString& name : programs + plainFiles) {
        QFile file(m_bin.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        const auto mode = QFile::ReadOwner | QFile::WriteOwner;
        QVERIFY(file.setPermissions(programs.contains(name) ? mode | QFile::ExeOwner : mode));
    }
    QStringList starts;
    ProgramStart::setStarter([&](const QString& program) {
        starts << program;
        return true;
    });

    frmAbout box;
    box.show();
    box.findChild<QPushButton*>("cmdSysInfo")->click();

    // With no program found, the box starts nothing and shows the message. Otherwise the single
    // name handed on is the full path in m_bin.
    if (started.isNull()) {
        QCOMPARE(starts, QStringList());
        QCOMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history().first().text, Unavailable);
    } else {
        QCOMPARE(starts, QStringList{started.replace("%BIN%", m_bin.path())});
        QVERIFY(MessageBox::history().isEmpty());
    }
    QVERIFY(box.isVisible());
}

// The program found on PATH is really started, as a process of its own.
void TestAbout::sysInfoStartsTheProgramFound()
{
    // No starter is set here, so the click runs the found program as a real process.
    TestEnv env;
    const QString marker = env.path("started");
    QFile program(m_bin.filePath("kinfocenter"));
    QVERIFY(program.open(QIODevice::WriteOnly));
    // The script writes the path it was run as ($0) into the marker file, which shows both that it
    // ran and which path it was given.
    program.write("#!/bin/sh\necho \"$0\" > '" + QFile::encodeName(marker) + "'\n");
    program.close();
    QVERIFY(program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    frmAbout box;
    box.show();
    box.findChild<QPushButton*>("cmdSysInfo")->click();
    // The program runs apart from the test, so the marker is polled for up to 10 seconds until it
    // has content.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(marker).size() > 0, 10000);
    QCOMPARE(ReadTestFile(marker).trimmed(), QFile::encodeName(m_bin.filePath("kinfocenter")));
    QVERIFY(MessageBox::history().isEmpty());
}

void TestAbout::everyControlHasAName()
{
    frmAbout box;
    QCOMPARE(UnnamedControls(&box), QStringList());
}

void TestAbout::getKeyValue()
{
    TestEnv env;
    // dword:0000002a is the hex form of 42, which comes back as the decimal text "42".
    WriteMachineFile("[SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\n"
                     "PATH=/usr/bin/sysinfo\nCOUNT=dword:0000002a\n");
    Registry::HKEY root = Registry::HKEY_LOCAL_MACHINE;
    QString key = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
    QString value = "PATH";
    QString result = "before";

    // A text value comes without its terminating zero.
    QVERIFY(frmAbout::GetKeyValue(root, key, value, result));
    QCOMPARE(result, QString("/usr/bin/sysinfo"));
    // 16 is the length of /usr/bin/sysinfo, so no trailing zero character is left in the QString.
    QCOMPARE(result.size(), 16);

    value = "COUNT";
    QVERIFY(frmAbout::GetKeyValue(root, key, value, result));
    QCOMPARE(result, QString("42"));

    // Failures empty the result.
    value = "MISSING";
    result = "before";
    // A value missing from a key that does exist fails, and the result is emptied rather than left
    // as "before".
    QVERIFY(!frmAbout::GetKeyValue(root, key, value, result));
    QCOMPARE(result, QString());

    key = "SOFTWARE\\Microsoft\\Shared Tools Location";
    value = "MSINFO";
    result = "before";
    // This key is not in the file at all. The lookup fails and empties the result, and root must
    // come back unchanged.
    QVERIFY(!frmAbout::GetKeyValue(root, key, value, result));
    QCOMPARE(result, QString());
    QCOMPARE(root, Registry::HKEY_LOCAL_MACHINE);
}

void TestAbout::keepValue_data()
{
    QTest::addColumn<uint>("type");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    // REG_SZ drops one trailing zero byte, so abc followed by a zero gives abc.
    QTest::newRow("text with its zero")
        << uint(Registry::REG_SZ) << QByteArray("abc\0", 4) << "abc";
    QTest::newRow("text without a zero keeps its last character")
        << uint(Registry::REG_SZ) << QByteArray("abc", 3) << "abc";
    QTest::newRow("empty text") << uint(Registry::REG_SZ) << QByteArray("\0", 1) << "";
    // REG_DWORD bytes are read little-endian. For example, 01 00 01 00 is 1 + 65536 = 65537, and
    // 00 00 00 01 is 16777216.
    QTest::newRow("number 42") << uint(Registry::REG_DWORD) << QByteArray("\x2a\0\0\0", 4) << "42";
    QTest::newRow("number with a high byte")
        << uint(Registry::REG_DWORD) << QByteArray("\0\0\0\x01", 4) << "16777216";
    QTest::newRow("number with a zero in the middle")
        << uint(Registry::REG_DWORD) << QByteArray("\x01\0\x01\0", 4) << "65537";
    // Type 7 is neither REG_SZ nor REG_DWORD, so value keeps what it held.
    QTest::newRow("other type leaves the value") << 7u << QByteArray("a\0b\0\0", 5) << "entry";
}

void TestAbout::keepValue()
{
    QFETCH(uint, type);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QString value = "entry";
    // The length passed is the array's byte count, so zero bytes inside the array count too.
    frmAbout::KeepValue(type, bytes.constData(), std::uint32_t(bytes.size()), value);
    QCOMPARE(value, expected);
}

void TestAbout::zeroByteValueRaises()
{
    QString value = "entry";
    try {
        // A length of zero must raise AppError with InvalidProcedureCall. QFAIL is reached only if
        // KeepValue returns.
        frmAbout::KeepValue(Registry::REG_SZ, "", 0, value);
        QFAIL("a value of no bytes was accepted");
    } catch (const AppError& e) {
        QCOMPARE(e.Number(), ErrNo::InvalidProcedureCall);
    }
}

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
