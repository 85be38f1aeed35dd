// Options, Drives: the removable media, what A and B stand for, and tying a
// letter to a medium, a directory or the default.
#include "TestSupport.h"

#include "platform/Drives.h"
#include "platform/RemovableMedia.h"
#include "platform/SettingsStore.h"
#include "ui/frmDrives.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

namespace {

// Reads the letter's value from the "Drives" group, falling back to "(none)" when no value is
// stored. After a letter is reset to its default, the tests expect an empty value here, not the
// fallback.
QString driveSetting(const char* letter)
{
    return SettingsStore::GetSetting("QTM Assistant", "Drives", letter, "(none)");
}

// Test harness around one frmDrives window. It owns a TestEnv for scratch paths and points Drives
// at an fstab file inside it for as long as the harness lives.
struct DrivesWindow
{
    TestEnv env;
    std::unique_ptr<frmDrives> form;

    DrivesWindow() { Drives::setFstabPath(env.path("fstab")); }
    // Clears the fstab path again so that no later test keeps reading this harness's scratch file.
    ~DrivesWindow() { Drives::setFstabPath(QString()); }
    void open()
    {
        // The window is built only here, so a test can first set up fake media or saved settings,
        // which the window then sees when it opens.
        form = std::make_unique<frmDrives>();
        form->show();
        // On failure, QVERIFY records it and returns from open() itself; the calling test goes on.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    // Finds a child by its objectName. A missing control ends the whole run through qFatal,
    // because every caller dereferences the result straight away.
    template <typename T> T* get(const char* name) const
    {
        T* child = form->findChild<T*>(QLatin1String(name));
        if (!child)
            qFatal("no control %s", name);
        return child;
    }
    QTreeWidget* list() const { return get<QTreeWidget>("lstMedia"); }
    QString line(const char* name) const { return get<QLabel>(name)->text(); }
    // Gathers the text of every column of top-level item i; that item must exist.
    QStringList row(int i) const
    {
        QStringList texts;
        for (int c = 0; c < list()->columnCount(); ++c)
            texts << list()->topLevelItem(i)->text(c);
        return texts;
    }
    // Selects the combo entry whose text matches the letter; the chosen letter is the one the
    // buttons and UseDirectory act on.
    void choose(const char* letter) { get<QComboBox>("cboLetter")->setCurrentText(letter); }
    void click(const char* name) { get<QPushButton>(name)->click(); }
};

} // namespace

class TestDrivesWindow : public QObject
{
    Q_OBJECT
private slots:
    void withoutDiskServiceDirectoriesOnly();
    void listsMediaAndTiesLetters();
    void followsPlugging();
    void keyboardAndScreenReader();
};

void TestDrivesWindow::withoutDiskServiceDirectoriesOnly()
{
    DrivesWindow w;
    // The labels checked below assume that no disk is mounted on /media/floppy0, so the test is
    // skipped on a machine where one is.
    if (RemovableMedia::MountedDirectories().contains("/media/floppy0"))
        QSKIP("this machine has a disk mounted on /media/floppy0");
    w.open();
    QVERIFY(w.get<QLabel>("lblNoMedia")->isVisible());
    QCOMPARE(w.line("lblNoMedia"), QString("Removable media cannot be listed on this system."));
    QCOMPARE(w.list()->topLevelItemCount(), 0);
    QVERIFY(!w.get<QPushButton>("cmdUseMedium")->isEnabled());
    QCOMPARE(w.line("lblDriveA"), QString("A: no disk (default)"));

    // The directory is made under the scratch env first; the setting then holds its plain path,
    // with no prefix.
    const QString stick = w.env.path("stick");
    QDir().mkpath(stick);
    w.form->UseDirectory(stick);
    QCOMPARE(driveSetting("A"), stick);
    QCOMPARE(w.line("lblDriveA"), "A: " + stick + " (chosen directory)");
    QCOMPARE(w.line("lblDriveB"), QString("B: no disk (default)"));

    // Going back to the default empties the stored value, and the label returns to its starting
    // text.
    w.click("cmdUseDefault");
    QCOMPARE(driveSetting("A"), QString());
    QCOMPARE(w.line("lblDriveA"), QString("A: no disk (default)"));
}

void TestDrivesWindow::listsMediaAndTiesLetters()
{
    DrivesWindow w;
    // Fake media rooted in the env's "media" directory; its list is filled before open(), so the
    // window lists these media at start.
    RemovableMedia::FakeMedia media(w.env.path("media"));
    // 16'000'000'000 bytes shows as "16.0 GB" below, so sizes are given in decimal gigabytes with
    // one decimal place.
    auto beta = RemovableMedia::FakeMedia::stick("/dev/sdc1", "BETA", "5d96-2c4d", 16'000'000'000);
    beta.fileSystem = "ext2";
    auto alpha = RemovableMedia::FakeMedia::stick("/dev/sdb1", "ALPHA", "1A2B-3C4D");
    QDir().mkpath(w.env.path("media/ALPHA"));
    alpha.mountPoints = {w.env.path("media/ALPHA")};
    auto system = RemovableMedia::FakeMedia::stick("/dev/sda1", "ROOT", "0000-0001");
    // The medium marked as a system disk is not listed: three media are given, and only two rows
    // appear.
    system.hintSystem = true;
    media.list = {beta, system, alpha};
    w.open();

    QVERIFY(!w.get<QLabel>("lblNoMedia")->isVisible());
    // The rows are not in the order given: ALPHA (sdb1) comes first and BETA (sdc1) second.
    QCOMPARE(w.list()->topLevelItemCount(), 2);
    const QStringList first = w.row(0);
    QCOMPARE(first.mid(0, 3), (QStringList{"ALPHA", "vfat", "8.0 GB"}));
    // Only a mounted medium gets a free-space figure and a mount point; the unmounted BETA row has
    // an empty free-space column and "not mounted".
    QVERIFY(first[3].endsWith("B")); // the free space of the test's file system
    QCOMPARE(first[4], w.env.path("media/ALPHA"));
    QCOMPARE(w.row(1), (QStringList{"BETA", "ext2", "16.0 GB", "", "not mounted"}));
    // By default A is the first medium, B the second.
    QVERIFY2(w.line("lblDriveA").startsWith("A: ALPHA, "), qPrintable(w.line("lblDriveA")));
    QVERIFY(w.line("lblDriveA").endsWith(" free (default)"));
    QCOMPARE(w.line("lblDriveB"), QString("B: BETA, 16.0 GB (default)"));

    // A tied to the second medium, by its UUID.
    w.list()->setCurrentItem(w.list()->topLevelItem(1));
    // With BETA selected and letter A chosen, the button stores "uuid:" followed by BETA's UUID,
    // and ResolveLetter reads this back as a Medium target on /dev/sdc1.
    w.choose("A");
    w.click("cmdUseMedium");
    QCOMPARE(driveSetting("A"), QString("uuid:5d96-2c4d"));
    QCOMPARE(w.line("lblDriveA"), QString("A: BETA, 16.0 GB (chosen medium)"));
    QCOMPARE(int(Drives::ResolveLetter('A').kind), int(Drives::Target::Kind::Medium));
    QCOMPARE(Drives::ResolveLetter('A').medium.device, QString("/dev/sdc1"));
    // B to a directory, then back to the default.
    w.choose("B");
    // Acts on the letter chosen in the combo, B here. The "elsewhere" directory is never created,
    // yet the path is stored as given.
    w.form->UseDirectory(w.env.path("elsewhere"));
    QCOMPARE(driveSetting("B"), w.env.path("elsewhere"));
    QCOMPARE(w.line("lblDriveB"), "B: " + w.env.path("elsewhere") + " (chosen directory)");
    // Only the chosen letter B is reset; A keeps its UUID setting.
    w.click("cmdUseDefault");
    QCOMPARE(driveSetting("B"), QString());
    QCOMPARE(driveSetting("A"), QString("uuid:5d96-2c4d"));
    // A medium without a UUID cannot be named in the settings.
    auto nameless = RemovableMedia::FakeMedia::stick("/dev/sdd1", "", "");
    // Plugging a medium into an open window adds a row. With an empty label, the row shows the
    // device name without "/dev/", and with no UUID, cmdUseMedium stays disabled.
    media.plug(nameless);
    QCOMPARE(w.list()->topLevelItemCount(), 3);
    QCOMPARE(w.row(2)[0], QString("sdd1"));
    w.list()->setCurrentItem(w.list()->topLevelItem(2));
    QVERIFY(!w.get<QPushButton>("cmdUseMedium")->isEnabled());
}

void TestDrivesWindow::followsPlugging()
{
    DrivesWindow w;
    RemovableMedia::FakeMedia media(w.env.path("media"));
    // The stored UUID is upper-case while the plugged stick reports "1a2b-3c4d", and the window
    // still matches them, so the comparison ignores case.
    SettingsStore::SaveSetting("QTM Assistant", "Drives", "A", "uuid:1A2B-3C4D");
    w.open();
    // With fake media present but none plugged in, the message differs from the one shown when
    // media cannot be listed at all.
    QCOMPARE(w.line("lblNoMedia"), QString("No removable medium is plugged in."));
    QCOMPARE(w.line("lblDriveA"), QString("A: no disk (chosen medium)"));

    media.plug(RemovableMedia::FakeMedia::stick("/dev/sdb1", "QTMSTICK", "1a2b-3c4d"));
    QCOMPARE(w.list()->topLevelItemCount(), 1);
    QVERIFY(!w.get<QLabel>("lblNoMedia")->isVisible());
    QCOMPARE(w.line("lblDriveA"), QString("A: QTMSTICK, 8.0 GB (chosen medium)"));
    // The medium that A is tied to becomes the list's current item when it is plugged in.
    QCOMPARE(w.list()->currentItem()->text(0), QString("QTMSTICK"));

    // Unplugging by device name removes the row and shows the message again, but A keeps its
    // chosen medium.
    media.unplug("/dev/sdb1");
    QCOMPARE(w.list()->topLevelItemCount(), 0);
    QVERIFY(w.get<QLabel>("lblNoMedia")->isVisible());
    QCOMPARE(w.line("lblDriveA"), QString("A: no disk (chosen medium)"));
}

void TestDrivesWindow::keyboardAndScreenReader()
{
    DrivesWindow w;
    RemovableMedia::FakeMedia media(w.env.path("media"));
    media.list = {RemovableMedia::FakeMedia::stick("/dev/sdb1", "QTMSTICK", "1A2B-3C4D")};
    w.open();
    // The buddies let each label's access key move focus to its control.
    QCOMPARE(w.get<QLabel>("lblMedia")->buddy(), w.list());
    QCOMPARE(w.get<QLabel>("lblLetter")->buddy(), w.get<QComboBox>("cboLetter"));
    QCOMPARE(w.list()->accessibleName(), QString("Removable media"));
    QCOMPARE(w.get<QComboBox>("cboLetter")->accessibleName(), QString("Drive letter"));
    // The media list has the focus when the window opens.
    QCOMPARE(QApplication::focusWidget(), w.list());
    // Every button has an access key, and they are all different.
    QSet<QChar> keys;
    for (const char* name : {"cmdUseMedium", "cmdUseDirectory", "cmdUseDefault", "cmdClose"}) {
        // Each button text must hold an '&' with a character after it. The keys are lower-cased,
        // so a set of size four means no two buttons share a key, whatever their case.
        const QString text = w.get<QPushButton>(name)->text();
        const qsizetype amp = text.indexOf('&');
        QVERIFY2(amp >= 0 && amp + 1 < text.size(), name);
        keys.insert(text.at(amp + 1).toLower());
    }
    QCOMPARE(keys.size(), 4);
    // Esc closes it.
    QTest::keyClick(w.form.get(), Qt::Key_Escape);
    QVERIFY(!w.form->isVisible());
}

QTEST_MAIN(TestDrivesWindow)
#include "tst_driveswindow.moc"
