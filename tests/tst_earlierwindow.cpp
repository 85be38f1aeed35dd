// The window that copies an earlier package from the archive to a floppy.
#include "ArchiveFixture.h"
#include "SiteFixture.h"
#include "TestSupport.h"

#include "platform/Drives.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"
#include "ui/Caption.h"
#include "ui/frmEarlierPackages.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

namespace {
const QDateTime kDay(QDate(2026, 12, 5), QTime(14, 30, 15));
const QString kCopied = "The package was successfully copied to the floppy disk.";

// An archive of three packages and one that cannot be read, drive A standing
// for a directory of the test and drive B for one that is missing.
struct EarlierWindow
{
    TestEnv env;
    SiteFixture site{env};
    QString driveA = env.path("floppy-a");
    std::unique_ptr<frmEarlierPackages> form;

    explicit EarlierWindow(bool withPackages = true)
    {
        QDir().mkpath(site.repository());
        if (withPackages) {
            MakeArchivedPackage(site, "December012026a.mdb", 4, 7, kDay.addDays(-4));
            MakeArchivedPackage(site, "December052026a.mdb", 1, 2, kDay);
            MakeArchivedPackage(site, "November282026a.mdb", 1, 0, kDay.addDays(-7));
            WriteTestFile(site.repository() + "/December032026a.mdb", QByteArray(2048, 'x'));
            SetFileWritten(site.repository() + "/December032026a.mdb", kDay.addDays(-2));
        }
        QDir().mkpath(driveA);
        SettingsStore::SaveSetting("QTM Assistant", "Drives", "A", driveA);
        SettingsStore::SaveSetting("QTM Assistant", "Drives", "B", env.path("no-drive-b"));
        Drives::setFstabPath(env.path("fstab")); // no mount points
        open();
    }
    void open()
    {
        form = std::make_unique<frmEarlierPackages>(site.repository() + "/");
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // Every package listed and read.
        QTRY_VERIFY_WITH_TIMEOUT(!form->Filling(), 30000);
    }
    ~EarlierWindow() { Drives::setFstabPath(QString()); }

    template <typename T> T* get(const char* name) const
    {
        T* child = form->findChild<T*>(QLatin1String(name));
        if (!child)
            qFatal("no control %s", name);
        return child;
    }
    QTreeWidget* list() const { return get<QTreeWidget>("lstPackages"); }
    QLineEdit* letter() const { return get<QLineEdit>("txtDriveLetter"); }
    QLabel* status() const { return get<QLabel>("lblCopyMsg"); }
    QString selected() const { return list()->currentItem()->text(0); }
    void copy(const QString& driveLetter)
    {
        letter()->setText(driveLetter);
        get<QPushButton>("cmdCopy")->click();
    }
    QStringList row(int i) const
    {
        QStringList texts;
        for (int c = 0; c < list()->columnCount(); ++c)
            texts << list()->topLevelItem(i)->text(c);
        return texts;
    }
};
} // namespace

class TestEarlierWindow : public QObject
{
    Q_OBJECT
private slots:
    void listsTheArchiveNewestFirst();
    void emptyArchive();
    void copiesTheSelectedPackage();
    void failureThenRetryAndAnotherPackage();
    void inputIsDroppedWhileACopyRuns();
};

void TestEarlierWindow::listsTheArchiveNewestFirst()
{
    EarlierWindow w;
    QCOMPARE(w.form->windowTitle(), QString("Earlier Packages"));
    QCOMPARE(w.list()->topLevelItemCount(), 4);
    const QLocale locale;
    const QStringList newest = w.row(0);
    QCOMPARE(newest[0], QString("December052026a.mdb"));
    QCOMPARE(newest[1], locale.toString(kDay, QLocale::ShortFormat));
    QCOMPARE(newest[2],
             locale.toString(QFileInfo(w.site.repository() + "/December052026a.mdb").size()) +
                 " bytes");
    QCOMPARE(newest[3], QString("1 candidate, 2 tests"));
    QCOMPARE(w.row(1)[0], QString("December032026a.mdb"));
    QCOMPARE(w.row(1)[3], QString("cannot be read"));
    QCOMPARE(w.row(2)[3], QString("4 candidates, 7 tests"));
    QCOMPARE(w.row(3)[3], QString("1 candidate, 0 tests"));

    // The newest is selected and has the focus; the arrow keys move on.
    QCOMPARE(w.selected(), QString("December052026a.mdb"));
    QCOMPARE(QApplication::focusWidget(), w.list());
    QTest::keyClick(w.list(), Qt::Key_Down);
    QTest::keyClick(w.list(), Qt::Key_Down);
    QCOMPARE(w.selected(), QString("December012026a.mdb"));
    QTest::keyClick(w.list(), Qt::Key_Up);
    QCOMPARE(w.selected(), QString("December032026a.mdb"));

    // The drive letter starts as "A"; Esc closes the window.
    QCOMPARE(w.letter()->text(), QString("A"));
    QTest::keyClick(w.form.get(), Qt::Key_Escape);
    QVERIFY(!w.form->isVisible());
    QCOMPARE(w.form->result(), int(QDialog::Rejected));
}

void TestEarlierWindow::emptyArchive()
{
    EarlierWindow w(false);
    QCOMPARE(w.list()->topLevelItemCount(), 0);
    QVERIFY(w.get<QLabel>("lblNoPackages")->isVisible());
    QVERIFY(!w.get<QPushButton>("cmdCopy")->isEnabled());
    w.get<QPushButton>("cmdCopy")->click();
    QVERIFY(MessageBox::history().isEmpty());
    QVERIFY(QDir(w.driveA).isEmpty());
}

void TestEarlierWindow::copiesTheSelectedPackage()
{
    EarlierWindow w;
    const auto archive = DirectorySnapshot(w.site.repository());
    // The medium already holds a file of that name: the copy replaces it.
    const QString onFloppy = w.driveA + "/December012026a.mdb";
    WriteTestFile(onFloppy, "an older copy");
    QTest::keyClick(w.list(), Qt::Key_Down);
    QTest::keyClick(w.list(), Qt::Key_Down);
    QCOMPARE(w.selected(), QString("December012026a.mdb"));

    w.copy("a");
    QCOMPARE(FileHash(onFloppy), FileHash(w.site.repository() + "/December012026a.mdb"));
    QCOMPARE(QDir(w.driveA).entryList(QDir::Files | QDir::Hidden),
             QStringList{"December012026a.mdb"});
    QCOMPARE(Caption(w.status()), kCopied);
    QVERIFY(w.status()->isVisible());
    QVERIFY(MessageBox::history().isEmpty());
    QCOMPARE(DirectorySnapshot(w.site.repository()), archive);

    // Another package next: the status about the last one goes.
    QTest::keyClick(w.list(), Qt::Key_Up);
    QVERIFY(!w.status()->isVisible());
    QVERIFY(w.form->isVisible());
}

void TestEarlierWindow::failureThenRetryAndAnotherPackage()
{
    EarlierWindow w;
    const auto archive = DirectorySnapshot(w.site.repository());
    const QChar cr(13);

    w.copy("B"); // no such drive
    QCOMPARE(MessageBox::history().size(), 1);
    QCOMPARE(LastMessage(), "Error accessing floppy drive. Make sure you entered" + QString(cr) +
                                "the correct drive letter, and that the drive is" + cr +
                                "free of errors.");
    QCOMPARE(MessageBox::history().first().style, MessageBox::vbExclamation);
    QCOMPARE(Caption(w.status()), QString("Floppy Drive Error ..."));
    QVERIFY(w.form->isVisible());

    w.copy("A"); // the retry
    QCOMPARE(Caption(w.status()), kCopied);
    QCOMPARE(MessageBox::history().size(), 1);
    QVERIFY(QFile::exists(w.driveA + "/December052026a.mdb"));

    // A package that cannot be read is never sent.
    QTest::keyClick(w.list(), Qt::Key_Down);
    QCOMPARE(w.selected(), QString("December032026a.mdb"));
    w.copy("A");
    QCOMPARE(MessageBox::history().size(), 2);
    QVERIFY2(LastMessage().startsWith("The package December032026a.mdb cannot be read (not a "
                                      "database), so it must not be sent."),
             qPrintable(LastMessage()));
    QVERIFY(!QFile::exists(w.driveA + "/December032026a.mdb"));
    QCOMPARE(DirectorySnapshot(w.site.repository()), archive);
}

void TestEarlierWindow::inputIsDroppedWhileACopyRuns()
{
    EarlierWindow w;
    bool sawWorking = false;
    // Runs at the copy's first yield, as the operator's keys and clicks
    // would arrive then.
    QTimer::singleShot(0, w.form.get(), [&] {
        sawWorking = Caption(w.status()) == "Working ..." && w.status()->isVisible();
        QTest::keyClick(w.form.get(), Qt::Key_Escape);
        QTest::mouseClick(w.get<QPushButton>("cmdClose"), Qt::LeftButton);
        QTest::keyClick(w.list(), Qt::Key_Down);
        w.form->close();
    });
    w.copy("A");
    QVERIFY(sawWorking);
    QVERIFY(w.form->isVisible());
    QCOMPARE(w.selected(), QString("December052026a.mdb"));
    QCOMPARE(Caption(w.status()), kCopied);
    // Afterwards the window takes input again.
    QTest::keyClick(w.form.get(), Qt::Key_Escape);
    QVERIFY(!w.form->isVisible());
}

QTEST_MAIN(TestEarlierWindow)
#include "tst_earlierwindow.moc"
