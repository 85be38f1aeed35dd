// The wizard against a real UDisks2: a small ext2 file system attached as a
// loop device that udev marks removable, so that it looks like a USB stick.
// scripts/udisks-test.sh starts udev, the system bus and udisksd, makes the
// image, runs this and stops everything again; run alone, it is skipped.
#include "FormSupport.h"
#include "SiteFixture.h"
#include "TestSupport.h"
#include "WizardRun.h"

#include "platform/Drives.h"
#include "platform/MessageBox.h"
#include "platform/RemovableMedia.h"
#include "platform/SettingsStore.h"
#include "ui/frmDrives.h"
#include "ui/frmEarlierPackages.h"
#include "ui/frmMain.h"

#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include <fcntl.h>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

const QChar CR(13);
const QString Service = "org.freedesktop.UDisks2";
constexpr int Patience = 30000; // ms for udev and udisksd to see a change

QDBusMessage callUDisks(const QString& object, const QString& interface, const QString& method,
                        const QVariantList& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(Service, object, interface, method);
    call.setArguments(arguments);
    return QDBusConnection::systemBus().call(call, QDBus::Block, Patience);
}

std::optional<RemovableMedia::Medium> findMedium(const QString& uuid)
{
    for (const RemovableMedia::Medium& medium : RemovableMedia::System().media()) {
        if (medium.uuid == uuid && RemovableMedia::IsRemovable(medium))
            return medium;
    }
    return std::nullopt;
}

QTreeWidgetItem* rowOf(QTreeWidget* list, const QString& name)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->text(0) == name)
            return list->topLevelItem(i);
    }
    return nullptr;
}

} // namespace

class TestUDisks : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void stickIsListedAndTiedToA();
    void packageIsCopiedToTheStickAndItIsEjected();
    void stickInUseMustBeEjected();
    void stickPulledOutIsDiskNotReady();
    void writeProtectedStick();

private:
    // Attaches the image as a loop device through UDisks2 and waits until
    // its file system is listed.
    void plugIn(const QVariantMap& options);
    // Copies the newest package to A through the Earlier Packages window,
    // once the window has read every package, and puts what its status then
    // says in status.
    void copyEarlierPackageToA(QString* status);

    QString m_image = qEnvironmentVariable("QTM_TEST_UDISKS_IMAGE");
    QString m_uuid = qEnvironmentVariable("QTM_TEST_UDISKS_UUID");
    QString m_loopObject; // the loop device's block object
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<SiteFixture> m_site;
    // The package the wizard made and copied to the stick, and its name.
    QString m_packagePath;
    QString m_packageName;
};

void TestUDisks::copyEarlierPackageToA(QString* status)
{
    frmEarlierPackages earlier(m_site->repository() + "/", QString());
    earlier.show();
    QTRY_VERIFY_WITH_TIMEOUT(!earlier.Filling(), Patience); // every package read
    MessageBox::clearHistory();
    earlier.findChild<QLineEdit*>("txtDriveLetter")->setText("A");
    earlier.findChild<QPushButton*>("cmdCopy")->click();
    *status = earlier.findChild<QLabel*>("lblCopyMsg")->text();
}

void TestUDisks::initTestCase()
{
    if (m_image.isEmpty() || m_uuid.isEmpty())
        QSKIP("needs a real UDisks2: run by scripts/udisks-test.sh (as root)");
    QVERIFY2(RemovableMedia::System().canList(), "UDisks2 does not answer on the system bus");
    m_env = std::make_unique<TestEnv>();
    FixClockOnPackagingDay();
    m_site = std::make_unique<SiteFixture>(*m_env);
}

void TestUDisks::cleanupTestCase()
{
    if (!m_loopObject.isEmpty())
        callUDisks(m_loopObject, "org.freedesktop.UDisks2.Loop", "Delete", {QVariantMap()});
}

void TestUDisks::plugIn(const QVariantMap& options)
{
    const int fd = ::open(QFile::encodeName(m_image).constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(fd >= 0);
    const QDBusMessage reply =
        callUDisks("/org/freedesktop/UDisks2/Manager", "org.freedesktop.UDisks2.Manager",
                   "LoopSetup", {QVariant::fromValue(QDBusUnixFileDescriptor(fd)), options});
    ::close(fd);
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    m_loopObject = reply.arguments().value(0).value<QDBusObjectPath>().path();
    QVERIFY(!m_loopObject.isEmpty());
}

void TestUDisks::stickIsListedAndTiedToA()
{
    // The window is open when the stick is plugged in.
    frmDrives drives;
    drives.show();
    QVERIFY(QTest::qWaitForWindowExposed(&drives));
    auto* list = drives.findChild<QTreeWidget*>("lstMedia");
    QVERIFY(!rowOf(list, "QTMSTICK"));

    plugIn(QVariantMap());
    // Listed as udev and udisksd see it, through InterfacesAdded and
    // PropertiesChanged, without anything asking again.
    QTRY_VERIFY_WITH_TIMEOUT(rowOf(list, "QTMSTICK"), Patience);
    QTreeWidgetItem* row = rowOf(list, "QTMSTICK");
    QCOMPARE(row->text(1), QString("ext2"));
    QCOMPARE(row->text(2), RemovableMedia::SizeText(QFileInfo(m_image).size()));
    QCOMPARE(row->text(4), QString("not mounted"));
    const auto stick = findMedium(m_uuid);
    QVERIFY(stick);
    QVERIFY(stick->device.startsWith("/dev/loop"));
    QVERIFY(stick->mountPoints.isEmpty());

    // Tied to A by its file system's UUID.
    list->setCurrentItem(row);
    drives.findChild<QComboBox*>("cboLetter")->setCurrentText("A");
    drives.findChild<QPushButton*>("cmdUseMedium")->click();
    QCOMPARE(SettingsStore::GetSetting("QTM Assistant", "Drives", "A", QString()),
             "uuid:" + m_uuid);
    QCOMPARE(drives.findChild<QLabel*>("lblDriveA")->text(),
             "A: QTMSTICK, " + RemovableMedia::SizeText(QFileInfo(m_image).size()) +
                 " (chosen medium)");
}

void TestUDisks::packageIsCopiedToTheStickAndItIsEjected()
{
    frmMain form;
    form.Form_Load();
    form.show();
    form.findChild<QPushButton*>("cmdBegin")->click();
    form.findChild<QPushButton*>("cmdCancelOK")->click();
    m_packagePath = form.state().strPackagePath;
    m_packageName = form.state().strPackageName;
    MessageBox::clearHistory();
    QVERIFY(form.findChild<QLabel*>("lblDriveLine")->text().startsWith("A: QTMSTICK, "));
    QVERIFY(findMedium(m_uuid)->mountPoints.isEmpty());

    // Mounted for the copy, copied, read back, and unmounted.
    form.findChild<QPushButton*>("cmdCopy")->click();
    QVERIFY2(MessageBox::history().isEmpty(), qPrintable(LastMessage()));
    QCOMPARE(form.CurrentStep(), frmMain::Step::Copied);
    QCOMPARE(form.findChild<QLabel*>("lblRec")->text(),
             QString("The package was successfully copied to the floppy disk.\n"
                     "Click 'Exit' to quit application.\n"
                     "The disk can now be removed."));
    const auto after = findMedium(m_uuid);
    QVERIFY(after);
    QCOMPARE(after->mountPoints, QStringList());
    for (const QString& point : RemovableMedia::MountedDirectories())
        QVERIFY2(!point.contains("QTMSTICK"), qPrintable(point));

    // What is on the stick, mounted again, is the package.
    const QString directory = RemovableMedia::System().mount(*after);
    const QString onStick = directory + "/" + m_packageName;
    QCOMPARE(FileHash(onStick), FileHash(m_packagePath));
    QCOMPARE(RemovableMedia::System().unmount(*findMedium(m_uuid)),
             RemovableMedia::UnmountResult::Unmounted);
}

void TestUDisks::stickInUseMustBeEjected()
{
    // Something holds the stick: a file open on it.
    const QString directory = RemovableMedia::System().mount(*findMedium(m_uuid));
    WriteTestFile(directory + "/open.txt", "held");
    const int held = ::open(QFile::encodeName(directory + "/open.txt").constData(), O_RDONLY);
    QVERIFY(held >= 0);
    QString status;
    copyEarlierPackageToA(&status);
    ::close(held);
    QVERIFY2(MessageBox::history().isEmpty(), qPrintable(LastMessage()));
    QCOMPARE(status, QString("The package was successfully copied to the floppy disk.\n"
                             "The disk is still in use and must be ejected before it is removed."));
    QCOMPARE(findMedium(m_uuid)->mountPoints, QStringList{directory});
    QCOMPARE(RemovableMedia::System().unmount(*findMedium(m_uuid)),
             RemovableMedia::UnmountResult::Unmounted);
    QCOMPARE(findMedium(m_uuid)->mountPoints, QStringList());
}

void TestUDisks::stickPulledOutIsDiskNotReady()
{
    frmDrives drives;
    drives.show();
    auto* list = drives.findChild<QTreeWidget*>("lstMedia");
    QVERIFY(rowOf(list, "QTMSTICK"));

    const QDBusMessage deleted =
        callUDisks(m_loopObject, "org.freedesktop.UDisks2.Loop", "Delete", {QVariantMap()});
    QVERIFY2(deleted.type() == QDBusMessage::ReplyMessage, qPrintable(deleted.errorMessage()));
    m_loopObject.clear();
    QTRY_VERIFY_WITH_TIMEOUT(!rowOf(list, "QTMSTICK"), Patience);
    QCOMPARE(drives.findChild<QLabel*>("lblDriveA")->text(), QString("A: no disk (chosen medium)"));
    drives.close();

    QString status;
    copyEarlierPackageToA(&status);
    QCOMPARE(MessageBox::history().size(), 1);
    QCOMPARE(MessageBox::history().first().text,
             "Error accessing floppy drive. Make sure you have inserted" + QString(CR) +
                 "a blank formatted disk, and try again.");
    QCOMPARE(status, QString("Floppy Drive Error ..."));
}

void TestUDisks::writeProtectedStick()
{
    // The same stick with its write-protect switch on: UDisks2 mounts it
    // read-only when the copy asks for it.
    plugIn({{"read-only", true}});
    QTRY_VERIFY_WITH_TIMEOUT(findMedium(m_uuid).has_value(), Patience);
    QVERIFY(findMedium(m_uuid)->readOnly);
    QString status;
    copyEarlierPackageToA(&status);
    QCOMPARE(MessageBox::history().size(), 1);
    QCOMPARE(MessageBox::history().first().text,
             "The floppy is write-protected." + QString(CR) + CR + "70  Permission denied");
    QCOMPARE(status, QString("Floppy Drive Error ..."));
    // Mounted for the copy, it is unmounted again after the failure, and
    // nothing on it was touched: the earlier copy is there as it was.
    const auto stick = findMedium(m_uuid);
    QCOMPARE(stick->mountPoints, QStringList());
    const QString directory = RemovableMedia::System().mount(*stick);
    QVERIFY(RemovableMedia::IsReadOnly(directory));
    QCOMPARE(FileHash(directory + "/" + m_packageName), FileHash(m_packagePath));
    QCOMPARE(RemovableMedia::System().unmount(*findMedium(m_uuid)),
             RemovableMedia::UnmountResult::Unmounted);
}

QTEST_MAIN(TestUDisks)
#include "tst_udisks.moc"
