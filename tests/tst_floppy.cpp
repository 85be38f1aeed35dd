// The floppy panel: the copy onto drive A or B, its messages and retries.
#include "FormSupport.h"
#include "OfficeKeys.h"
#include "ScratchMount.h"
#include "SiteFixture.h"
#include "Sql.h"
#include "TestSupport.h"
#include "WizardRun.h"

#include "platform/Drives.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "platform/RemovableMedia.h"
#include "platform/SettingsStore.h"
#include "runtime/AppError.h"
#include "ui/Caption.h"
#include "ui/frmMain.h"
#include "wizard/FloppyCopy.h"
#include "wizard/mdlGlobal.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>
#include <cerrno>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {
// Message-box texts in these expectations separate their lines with this single character 13
// rather than "\n", so each expected string is built by concatenation; label texts such as
// lblRec's still use "\n".
const QChar CR(13);

// Mode expected on the archived package and on the encrypted copy: read and write for the owner,
// nothing for group or others; the User bits are listed because QFileInfo reports them alongside
// the Owner bits for a file the test process owns.
const QFile::Permissions kOwnerOnly =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;

// A wizard that has made its package and shows the floppy panel, with drive
// A standing for a directory of the test. beforeLoad runs once the site and
// the drives are set up, before the window loads; beforeBegin once it has
// loaded (and prepared the template), before Begin.
struct FloppyPanel
{
    // Declared first so it is built before, and destroyed after, the site and the form, which both
    // keep paths inside it.
    TestEnv env;
    // Built in the constructor on env, after the clock is fixed, so the site's data and template
    // exist before the window loads.
    std::unique_ptr<SiteFixture> site;
    // Created only after the drive settings and beforeLoad have run, because Form_Load reads the
    // settings as they stand then.
    std::unique_ptr<frmMain> form;
    // Directory that the "A" drive setting names; the constructor creates it empty, and tests may
    // remove it or mount over it.
    QString driveA;
    // Captured before the history is cleared, so a test's own checks of MessageBox::history() see
    // only boxes raised after the panel opened.
    QList<MessageBox::Shown> atOpen; // the boxes shown when the panel opened

    // Order matters: settings, then beforeLoad, then the form is loaded and shown, then
    // beforeBegin, then Begin; a hook that runs too late cannot change what Form_Load read.
    explicit FloppyPanel(const std::function<void(FloppyPanel&)>& beforeLoad = {},
                         const std::function<void(FloppyPanel&)>& beforeBegin = {})
    {
        // Runs before the site and the form exist, so everything they do afterwards sees the fixed
        // clock; onFloppy and the tests rely on one fixed package name.
        FixClockOnPackagingDay();
        site = std::make_unique<SiteFixture>(env);
        driveA = env.path("floppy-a");
        QDir().mkpath(driveA);
        // A points at the test's directory, while B names a path the constructor never creates, so
        // a copy to B always ends as a drive error, which the retry test relies on.
        SettingsStore::SaveSetting("QTM Assistant", "Drives", "A", driveA);
        SettingsStore::SaveSetting("QTM Assistant", "Drives", "B", env.path("no-drive-b"));
        // The fstab file is never written here, so no directory counts as a mount point; the
        // "unmounted" case writes one line into it, and the destructor resets the path.
        Drives::setFstabPath(env.path("fstab")); // no mount points
        if (beforeLoad)
            beforeLoad(*this);
        form = std::make_unique<frmMain>();
        // Form_Load is called explicitly before show(), so the panel's state is set up from the
        // settings before the window appears.
        form->Form_Load();
        form->show();
        if (beforeBegin)
            beforeBegin(*this);
        // When Begin stops at PackageCreated, OK is clicked to reach the floppy panel; any other
        // step, such as TooLarge, is left as it is so the test can check it.
        button("cmdBegin")->click();
        if (form->CurrentStep() == frmMain::Step::PackageCreated)
            button("cmdCancelOK")->click();
        atOpen = MessageBox::history();
        MessageBox::clearHistory();
    }
    // The drive path and both file-system hooks are process-wide, so they are reset here;
    // otherwise a hook set by one test would still act on the next.
    ~FloppyPanel()
    {
        Drives::setFstabPath(QString());
        FileSystem::setReadBackHook({});
        FileSystem::setFlushHook({});
    }
    // Lookups go by object name; findChild returns null when no child has that name, so a renamed
    // widget makes the test crash rather than fail cleanly.
    QLabel* label(const char* name) const { return form->findChild<QLabel*>(name); }
    QPushButton* button(const char* name) const { return form->findChild<QPushButton*>(name); }
    QLineEdit* letter() const { return form->findChild<QLineEdit*>("txtDriveLetter"); }
    // Path of the plain copy on drive A; an encrypted copy has ".gpg" appended to this path, and
    // its checksum ".gpg.sha256".
    QString onFloppy() const { return driveA + "/December052026a.mdb"; }
    QStringList onMedium() const
    {
        // Lists hidden and system files too, sorted by name, so any stray file the copy leaves on
        // the medium shows up in the exact-list comparisons; directories are not listed.
        return QDir(driveA).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    // The work files the copy leaves in the site's temp directory.
    QStringList workFiles() const
    {
        // Anything matching ".qtm-copy-*" in the site's temp directory, including hidden entries,
        // counts as a leftover; every test that checks it expects none after success or failure.
        return QDir(site->dir() + "/temp")
            .entryList({".qtm-copy-*"}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // Types the letter into the field, then clicks Copy, the same path the operator takes; an
    // empty or blank letter is passed through unchanged.
    void copy(const QString& driveLetter = "A")
    {
        letter()->setText(driveLetter);
        button("cmdCopy")->click();
    }
};

// Copies are encrypted to the key in keyFile from now on.
void EncryptTo(const QString& keyFile)
{
    // The setting is read anew each time it is used, so calling this after the panel has opened
    // still changes what the next copy checks, as keyBrokenAfterThePanelOpened shows.
    SettingsStore::SaveSetting("QTM Assistant", "Delivery", "EncryptTo", keyFile);
}

// The operator leaves the window and comes back to it.
void ComeBackTo(QWidget* window)
{
    QWidget elsewhere;
    elsewhere.show();
    QApplication::setActiveWindow(&elsewhere);
    QApplication::setActiveWindow(window);
}

} // namespace

// Each private slot is one QtTest case; a slot ending in _data supplies the rows for the slot of
// the same name, and cleanupTestCase runs once after all of them, wherever it is declared.
class TestFloppy : public QObject
{
    Q_OBJECT
private slots:
    void copySucceeds();
    void exitAfterSuccess_data();
    void exitAfterSuccess();
    void failuresExplainAndKeepRunning_data();
    void failuresExplainAndKeepRunning();
    void fullMediumLeavesNoFile();
    void copyThatDoesNotReadBackIsRemoved();
    void copyMessages_data();
    void copyMessages();
    void copyProcedureTakesItsArguments();
    void retryAfterAFailureReplacesThePartialFile();
    void checksumFailureLeavesNothing_data();
    void checksumFailureLeavesNothing();
    void encryptedForTheOffice();
    void keyProblemsStopTheCopy_data();
    void keyProblemsStopTheCopy();
    void keyBrokenAfterThePanelOpened();
    void keyFileSetting();
    void encryptedSizeDecidesTheFloppy_data();
    void encryptedSizeDecidesTheFloppy();
    void cleanupTestCase();
    void writeProtectedMedium();
    void removableMediumIsEjectedAfterTheCopy_data();
    void removableMediumIsEjectedAfterTheCopy();
    void driveLineFollowsTypingAndPlugging();
};

void TestFloppy::copySucceeds()
{
    FloppyPanel p;
    // The mode the copy has while it is written and read back, before the
    // wizard calls it done.
    QFile::Permissions whileWritten;
    // Records the copy's mode at the moment it is read back, which lies between writing and the
    // panel calling the copy done, so a briefly world-readable copy would be caught.
    FileSystem::setReadBackHook(
        [&](const QString& path) { whileWritten = QFileInfo(path).permissions(); });
    p.copy("A");
    // Equal hashes of the copy and the archive's package show the copy is byte for byte complete.
    QCOMPARE(FileHash(p.onFloppy()), FileHash(p.form->state().strPackagePath));
    QCOMPARE(p.label("lblRec")->text(), "The package was successfully copied to the floppy disk.\n"
                                        "Click 'Exit' to quit application.");
    QCOMPARE(Ole(p.label("lblRec")), 0xFF0000u);
    // After success the prompt, the letter field and the Copy button are hidden, leaving only the
    // success text and Exit.
    for (const char* name : {"lblSendOption", "lblLetterPrompt", "lblFloppyErase", "lblCopyMsg"})
        QVERIFY2(!p.label(name)->isVisible(), name);
    QVERIFY(!p.letter()->isVisible());
    QVERIFY(!p.button("cmdCopy")->isVisible());
    QCOMPARE(p.button("cmdQuit")->text(), QString("&Exit"));
    QVERIFY(MessageBox::history().isEmpty());
    // The archive keeps its copy.
    QVERIFY(QFile::exists(p.form->state().strPackagePath));
    // Personal data: the copy on the medium is the owner's alone, as the
    // archive's is, where the medium keeps permissions.
    const QFile::Permissions ownerOnly =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    QCOMPARE(QFileInfo(p.onFloppy()).permissions(), ownerOnly);
    QCOMPARE(whileWritten, ownerOnly);
    QCOMPARE(p.form->CurrentStep(), frmMain::Step::Copied);

    // Beside the copy, its checksum, as sha256sum -c reads it; no encryption
    // is set up, so the panel said nothing about it.
    QCOMPARE(p.onMedium(), (QStringList{"December052026a.mdb", "December052026a.mdb.sha256"}));
    // Exactly one line: 64 lowercase hex digits, two spaces, the file name and a newline, the
    // format sha256sum -c accepts.
    QVERIFY(QRegularExpression("^[0-9a-f]{64}  December052026a\\.mdb\n$")
                .match(QString::fromLatin1(ReadTestFile(p.onFloppy() + ".sha256")))
                .hasMatch());
    // Runs the checksum check in the drive's directory, so the file name inside the checksum must
    // match the copy beside it.
    QVERIFY(ChecksumVerifies(p.driveA, "December052026a.mdb.sha256"));
    QCOMPARE(QFileInfo(p.onFloppy() + ".sha256").permissions(), ownerOnly);
    QVERIFY(p.atOpen.isEmpty());
    QVERIFY(p.workFiles().isEmpty());
}

void TestFloppy::exitAfterSuccess_data()
{
    // Adds one row per way of closing the window; CloseBy uses the row's way, with cmdQuit as the
    // button, and after a successful copy no confirmation box must appear.
    AddWaysToClose();
}

void TestFloppy::exitAfterSuccess()
{
    QFETCH(QString, how);
    FloppyPanel p;
    p.copy("A");
    CloseBy(p.form.get(), how, "cmdQuit");
    QVERIFY(!p.form->isVisible());
    QVERIFY(MessageBox::history().isEmpty());
}

void TestFloppy::failuresExplainAndKeepRunning_data()
{
    // The setup column: "remove" deletes the drive's directory, "unmounted" makes it an unused
    // mount point, and an empty value leaves it as it is. Blank and empty letters both give error
    // 52.
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message");
    QTest::newRow("drive directory missing")
        << "A"
        << "remove"
        << "Error accessing floppy drive. Make sure you entered" + QString(CR) +
               "the correct drive letter, and that the drive is" + QString(CR) + "free of errors.";
    QTest::newRow("no disk in the drive")
        << "A"
        << "unmounted"
        << "Error accessing floppy drive. Make sure you have inserted" + QString(CR) +
               "a blank formatted disk, and try again.";
    QTest::newRow("blank letter")
        << " "
        << ""
        << "Error accessing floppy drive. Error description is listed below." + QString(CR) + CR +
               "52  Bad file name or number";
    QTest::newRow("empty letter")
        << ""
        << ""
        << "Error accessing floppy drive. Error description is listed below." + QString(CR) + CR +
               "52  Bad file name or number";
}

void TestFloppy::failuresExplainAndKeepRunning()
{
    QFETCH(QString, letter);
    QFETCH(QString, setup);
    QFETCH(QString, message);
    FloppyPanel p;
    if (setup == "remove")
        QVERIFY(QDir(p.driveA).removeRecursively());
    // The fstab line names driveA as the mount point of /dev/fd0 while nothing is mounted there,
    // which the copy reports as having no disk inserted.
    if (setup == "unmounted") {
        QFile fstab(p.env.path("fstab"));
        QVERIFY(fstab.open(QIODevice::WriteOnly));
        fstab.write(QString("/dev/fd0 %1 auto rw,user,noauto 0 0\n").arg(p.driveA).toLocal8Bit());
    }
    p.copy(letter);
    // Exactly one box: the failure is reported once, with its text, as an exclamation.
    QCOMPARE(MessageBox::history().size(), 1);
    QCOMPARE(MessageBox::history().first().text, message);
    QCOMPARE(MessageBox::history().first().style, MessageBox::vbExclamation);
    QCOMPARE(p.label("lblCopyMsg")->text(), QString("Floppy Drive Error ..."));
    QVERIFY(p.label("lblCopyMsg")->isVisible());
    QVERIFY(p.button("cmdCopy")->isVisible());
    QVERIFY(!QFile::exists(p.onFloppy()));

    // Quit still asks after a floppy error.
    MessageBox::queueAnswer(MessageBox::vbNo);
    p.button("cmdQuit")->click();
    QVERIFY(p.form->isVisible());
    QCOMPARE(MessageBox::history().last().style, MessageBox::vbYesNo | MessageBox::vbExclamation);
}

void TestFloppy::fullMediumLeavesNoFile()
{
    FloppyPanel p;
    // A medium far smaller than the package.
    ScratchMount medium(p.driveA, "size=16k");
    if (!medium.ok())
        QSKIP(qPrintable("a full medium is a small tmpfs, which cannot be mounted here: " +
                         medium.error()));
    // Guards the premise: if the package were 16 KiB or smaller, the copy would fit and the test
    // would prove nothing.
    QVERIFY(QFileInfo(p.form->state().strPackagePath).size() > 16 * 1024);
    p.copy("A");
    QCOMPARE(MessageBox::history().size(), 1);
    QCOMPARE(MessageBox::history().first().text,
             "There is not enough space on the floppy you inserted." + QString(CR) +
                 "Make sure you have inserted a blank formatted disk, and try again.");
    QCOMPARE(p.label("lblCopyMsg")->text(), QString("Floppy Drive Error ..."));
    // The partly written copy must be gone after the disk-full error.
    QVERIFY(!QFileInfo::exists(p.onFloppy()));
}

void TestFloppy::copyThatDoesNotReadBackIsRemoved()
{
    FloppyPanel p;
    // Overwrites 7 bytes at offset 100 of each file as it is read back, so the copy no longer
    // matches the package and the copy reports error 57.
    FileSystem::setReadBackHook([](const QString& written) {
        QFile file(written);
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.seek(100);
        file.write("bit rot");
    });
    p.copy("A");
    QCOMPARE(MessageBox::history().size(), 1);
    QCOMPARE(MessageBox::history().first().text,
             "Error accessing floppy drive. Error description is listed below." + QString(CR) + CR +
                 "57  The copy on the floppy does not match the package");
    QCOMPARE(p.label("lblCopyMsg")->text(), QString("Floppy Drive Error ..."));
    QCOMPARE(p.form->CurrentStep(), frmMain::Step::CopyPanel);
    // The check runs after the failure, so the bad copy must have been deleted, not merely left
    // unconfirmed.
    QVERIFY(!QFile::exists(p.onFloppy())); // nobody mails a bad copy

    // No floppy was made: Quit still asks, and No keeps the window for a retry.
    MessageBox::queueAnswer(MessageBox::vbNo);
    p.button("cmdQuit")->click();
    QVERIFY(p.form->isVisible());
    QCOMPARE(MessageBox::history().size(), 2);
    QCOMPARE(MessageBox::history().last().text,
             "Are you sure you want to quit?" + QString(CR) + "A floppy has not been created.");
    // With the hook removed, the same panel copies successfully, so a failure leaves the panel
    // ready for another attempt.
    FileSystem::setReadBackHook({});
    p.copy("A");
    QCOMPARE(p.form->CurrentStep(), frmMain::Step::Copied);
    QCOMPARE(FileHash(p.onFloppy()), FileHash(p.form->state().strPackagePath));
}

void TestFloppy::copyMessages_data()
{
    using FloppyCopy::CopyResult;
    // Each row turns one CopyOutcome into the box text and the status label; a drive error with no
    // specific message shows its number, two spaces and its description.
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("status");
    // A successful copy yields empty texts for both the box and the status, so no box is shown.
    QTest::newRow("copied") << int(CopyResult::Copied) << 0 << ""
                            << ""
                            << "";
    // The NotFound result gets its own text and the shorter status "Error ..." rather than "Floppy
    // Drive Error ...".
    QTest::newRow("no file after the copy")
        << int(CopyResult::NotFound) << 0 << ""
        << "There was an error copying the database file to the" + QString(CR) +
               "floppy disk. Try another floppy, or exit out the" + QString(CR) + "application."
        << "Error ...";
    QTest::newRow("61 disk full")
        << int(CopyResult::DriveError) << int(ErrNo::DiskFull) << "Disk full"
        << "There is not enough space on the floppy you inserted." + QString(CR) +
               "Make sure you have inserted a blank formatted disk, and try again."
        << "Floppy Drive Error ...";
    QTest::newRow("68 device unavailable")
        << int(CopyResult::DriveError) << int(ErrNo::DeviceUnavailable) << "Device unavailable"
        << "Error accessing floppy drive. Make sure you entered" + QString(CR) +
               "the correct drive letter, and that the drive is" + QString(CR) + "free of errors."
        << "Floppy Drive Error ...";
    QTest::newRow("71 disk not ready")
        << int(CopyResult::DriveError) << int(ErrNo::DiskNotReady) << "Disk not ready"
        << "Error accessing floppy drive. Make sure you have inserted" + QString(CR) +
               "a blank formatted disk, and try again."
        << "Floppy Drive Error ...";
    QTest::newRow("70 permission denied")
        << int(CopyResult::DriveError) << int(ErrNo::PermissionDenied) << "Permission denied"
        << "Error accessing floppy drive. Error description is listed below." + QString(CR) + CR +
               "70  Permission denied"
        << "Floppy Drive Error ...";
}

void TestFloppy::copyMessages()
{
    QFETCH(int, result);
    QFETCH(int, number);
    QFETCH(QString, description);
    QFETCH(QString, message);
    QFETCH(QString, status);
    // Built directly, without any copy, because CopyMessage and CopyStatus depend only on the
    // outcome passed in.
    const FloppyCopy::CopyOutcome outcome{FloppyCopy::CopyResult(result), number, description};
    QCOMPARE(FloppyCopy::CopyMessage(outcome), message);
    QCOMPARE(FloppyCopy::CopyStatus(outcome), status);
}

// Exercises CopyToFloppy with no form or site: a 5000-byte file goes to drive B under the given
// name.
void TestFloppy::copyProcedureTakesItsArguments()
{
    // The procedure copies whatever file it is given, under the name and onto
    // the drive it is given: it knows nothing of a packaging run.
    TestEnv env;
    const QString driveB = env.path("floppy-b");
    QDir().mkpath(driveB);
    SettingsStore::SaveSetting("QTM Assistant", "Drives", "B", driveB);
    Drives::setFstabPath(env.path("fstab"));
    const QString earlier = env.path("November302026c.mdb");
    QFile file(earlier);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(5000, 'x'));
    file.close();

    const FloppyCopy::CopyOutcome outcome =
        FloppyCopy::CopyToFloppy(earlier, "November302026c.mdb", "B", QString());
    QCOMPARE(int(outcome.result), int(FloppyCopy::CopyResult::Copied));
    QCOMPARE(FileHash(driveB + "/November302026c.mdb"), FileHash(earlier));
    QCOMPARE(QDir(driveB).entryList(QDir::Files),
             (QStringList{"November302026c.mdb", "November302026c.mdb.sha256"}));

    // A missing source is reported as a DriveError carrying FileNotFound, not as
    // CopyResult::NotFound.
    const FloppyCopy::CopyOutcome missing =
        FloppyCopy::CopyToFloppy(env.path("gone.mdb"), "gone.mdb", "B", QString());
    QCOMPARE(int(missing.result), int(FloppyCopy::CopyResult::DriveError));
    QCOMPARE(missing.errorNumber, int(ErrNo::FileNotFound));
    // No FloppyPanel destructor runs here, so the fstab path is reset by hand.
    Drives::setFstabPath(QString());
}

void TestFloppy::retryAfterAFailureReplacesThePartialFile()
{
    FloppyPanel p;
    // A partial copy from an earlier attempt is already on the medium under the package's name.
    QFile partial(p.onFloppy());
    QVERIFY(partial.open(QIODevice::WriteOnly));
    partial.write("half a package from an earlier attempt");
    partial.close();
    // Drive B fails first, then A must overwrite the stale file; equal hashes prove the partial
    // content is gone.
    p.copy("B"); // drive B's directory does not exist here
    QCOMPARE(p.label("lblCopyMsg")->text(), QString("Floppy Drive Error ..."));
    p.copy("A");
    QCOMPARE(p.button("cmdQuit")->text(), QString("&Exit"));
    QCOMPARE(FileHash(p.onFloppy()), FileHash(p.form->state().strPackagePath));
}

void TestFloppy::checksumFailureLeavesNothing_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("message");
    const QString general =
        "Error accessing floppy drive. Error description is listed below." + QString(CR) + CR;
    // Each row breaks only the checksum file, after the package's copy has already been written
    // correctly.
    QTest::newRow("checksum does not read back")
        << "read back" << general + "57  The copy on the floppy does not match the package";
    QTest::newRow("device error on the checksum") << "EIO" << general + "57  Device I/O error";
    QTest::newRow("medium full at the checksum")
        << "ENOSPC"
        << "There is not enough space on the floppy you inserted." + QString(CR) +
               "Make sure you have inserted a blank formatted disk, and try again.";
}

void TestFloppy::checksumFailureLeavesNothing()
{
    QFETCH(QString, failure);
    QFETCH(QString, message);
    FloppyPanel p;
    if (failure == "read back") {
        // Overwrites the first byte of the checksum file only, so the package's copy reads back
        // intact while the checksum does not.
        FileSystem::setReadBackHook([](const QString& written) {
            if (!written.endsWith(".sha256"))
                return;
            QFile file(written);
            QVERIFY(file.open(QIODevice::ReadWrite));
            file.write("0");
        });
    } else {
        // The package's copy is flushed first, then the checksum's.
        const int err = failure == "EIO" ? EIO : ENOSPC;
        auto fileFlushes = std::make_shared<int>(0);
        FileSystem::setFlushHook([=](FileSystem::FlushStep step) {
            if (step == FileSystem::FlushStep::File && ++*fileFlushes == 2)
                return err;
            return 0;
        });
    }
    p.copy("A");
    QCOMPARE(MessageBox::history().size(), 1);
    QCOMPARE(MessageBox::history().first().text, message);
    QCOMPARE(p.label("lblCopyMsg")->text(), QString("Floppy Drive Error ..."));
    QCOMPARE(p.form->CurrentStep(), frmMain::Step::CopyPanel);
    // Both files are gone, including the package copy that had succeeded, so a medium never holds
    // a copy without its checksum.
    QCOMPARE(p.onMedium(), QStringList());
    QVERIFY(p.workFiles().isEmpty());

    // With a good medium the retry succeeds.
    FileSystem::setReadBackHook({});
    FileSystem::setFlushHook({});
    p.copy("A");
    QCOMPARE(p.form->CurrentStep(), frmMain::Step::Copied);
    QVERIFY(ChecksumVerifies(p.driveA, "December052026a.mdb.sha256"));
}

void TestFloppy::encryptedForTheOffice()
{
    QVERIFY2(KeyFiles().ok, qPrintable(KeyFiles().office.lastError()));
    FloppyPanel p([](FloppyPanel& panel) {
        EncryptTo(KeyFiles().path("office.asc"));
        // An unencrypted copy of the package from an earlier attempt, with
        // its checksum, is still on the medium.
        WriteTestFile(panel.onFloppy(), "an unencrypted copy");
        WriteTestFile(panel.onFloppy() + ".sha256", "0000  December052026a.mdb\n");
    });
    QVERIFY(p.atOpen.isEmpty());
    QLabel* notice = p.label("lblEncryption");
    // The notice names the key's owner and the last 16 characters of its fingerprint.
    QCOMPARE(Caption(notice), "The copy is encrypted for ZVK Office <office@zvk.invalid> (key " +
                                  KeyFiles().fingerprint.right(16) + ").");
    QVERIFY(notice->isVisible());
    QVERIFY(p.button("cmdCopy")->isEnabled());
    // It stands between the instruction's text and the drive-letter prompt.
    QLabel* instruction = p.label("lblRec");
    // heightForWidth gives each wrapped label's real height, so each label's bottom is checked to
    // end above the next one's top.
    QVERIFY(instruction->y() + instruction->heightForWidth(instruction->width()) <= notice->y());
    QVERIFY(notice->y() + notice->heightForWidth(notice->width()) <=
            p.label("lblLetterPrompt")->y());

    p.copy("A");
    QCOMPARE(p.form->CurrentStep(), frmMain::Step::Copied);
    QVERIFY(MessageBox::history().isEmpty());
    // Nothing unencrypted on the medium: the encrypted package and its checksum.
    QCOMPARE(p.onMedium(),
             (QStringList{"December052026a.mdb.gpg", "December052026a.mdb.gpg.sha256"}));
    QVERIFY(ChecksumVerifies(p.driveA, "December052026a.mdb.gpg.sha256"));
    const QByteArray package = ReadTestFile(p.form->state().strPackagePath);
    // The encrypted file must not contain the SQLite header string, so the plain package cannot
    // have been written under the encrypted name.
    QVERIFY(!ReadTestFile(p.onFloppy() + ".gpg").contains("SQLite format 3"));
    bool ok = false;
    // Decrypting with the office's key gives back exactly the archived package.
    QCOMPARE(KeyFiles().office.decrypt(p.onFloppy() + ".gpg", &ok), package);
    QVERIFY2(ok, qPrintable(KeyFiles().office.lastError()));
    QCOMPARE(QFileInfo(p.onFloppy() + ".gpg").permissions(), kOwnerOnly);
    // The archive keeps the plain package, owner-only; temp/ keeps nothing.
    QCOMPARE(QFileInfo(p.form->state().strPackagePath).permissions(), kOwnerOnly);
    QVERIFY(p.workFiles().isEmpty());
}

void TestFloppy::keyProblemsStopTheCopy_data()
{
    QTest::addColumn<QString>("keyFile");
    QTest::addColumn<QString>("reason");
    // With an empty keyFile, nothing is copied to the configured path, so the setting names a file
    // that does not exist.
    QTest::newRow("missing") << ""
                             << "does not exist";
    QTest::newRow("private key") << "office-secret.asc"
                                 << "holds a private key; the site needs the office's public key "
                                    "only";
    QTest::newRow("expired") << "old.asc"
                             << "holds a key that expired on 2020-06-01";
    QTest::newRow("garbage") << "garbage.asc"
                             << "holds no OpenPGP public key";
}

void TestFloppy::keyProblemsStopTheCopy()
{
    QFETCH(QString, keyFile);
    QFETCH(QString, reason);
    QVERIFY2(KeyFiles().ok, qPrintable(KeyFiles().office.lastError()));
    // Filled in by beforeLoad through the reference capture and then used in the expected texts.
    QString site;
    FloppyPanel p([&](FloppyPanel& panel) {
        site = panel.env.path("office-key.asc");
        if (!keyFile.isEmpty())
            QVERIFY(QFile::copy(KeyFiles().path(keyFile), site));
        EncryptTo(site);
    });
    // Told when the panel opens, with the file and the reason.
    QCOMPARE(p.atOpen.size(), 1);
    QCOMPARE(p.atOpen.first().text,
             "The package cannot be encrypted for the office:" + QString(CR) + "the key file " +
                 site + " " + reason + "." + CR + "Nothing is copied until the key file is fixed.");
    QCOMPARE(p.atOpen.first().style, MessageBox::vbExclamation);
    QLabel* notice = p.label("lblEncryption");
    QCOMPARE(Caption(notice),
             "The copy cannot be encrypted: the key file " + site + " " + reason + ".");
    QCOMPARE(Ole(notice), 0x0000C0u);
    QVERIFY(notice->isVisible());
    // Copy is not offered, and Alt+C does nothing either.
    QVERIFY(!p.button("cmdCopy")->isEnabled());
    p.copy("A");
    QTest::keyClick(p.form.get(), Qt::Key_C, Qt::AltModifier);
    p.form->cmdCopy_Click();
    QVERIFY(MessageBox::history().isEmpty());
    QCOMPARE(p.onMedium(), QStringList());
    QVERIFY(p.workFiles().isEmpty());

    // The operator has the key file fixed and comes back to the window.
    QFile::remove(site);
    QVERIFY(QFile::copy(KeyFiles().path("office.asc"), site));
    ComeBackTo(p.form.get());
    QVERIFY(p.button("cmdCopy")->isEnabled());
    QCOMPARE(Ole(notice), 0xC00000u);
    p.copy("A");
    QCOMPARE(p.form->CurrentStep(), frmMain::Step::Copied);
    QCOMPARE(p.onMedium(),
             (QStringList{"December052026a.mdb.gpg", "December052026a.mdb.gpg.sha256"}));
}

void TestFloppy::keyBrokenAfterThePanelOpened()
{
    QVERIFY2(KeyFiles().ok, qPrintable(KeyFiles().office.lastError()));
    FloppyPanel p([](FloppyPanel&) { EncryptTo(KeyFiles().path("office.asc")); });
    QVERIFY(p.button("cmdCopy")->isEnabled());
    // The setting now names a file that is no key: the copy checks again.
    EncryptTo(KeyFiles().path("garbage.asc"));
    p.copy("A");
    QCOMPARE(MessageBox::history().size(), 1);
    QCOMPARE(MessageBox::history().first().text,
             "The package cannot be encrypted for the office:" + QString(CR) + "the key file " +
                 KeyFiles().path("garbage.asc") + " holds no OpenPGP public key." + CR +
                 "Nothing is copied until the key file is fixed.");
    // The status names an encryption error, and Copy is disabled until the key is fixed.
    QCOMPARE(p.label("lblCopyMsg")->text(), QString("Encryption Error ..."));
    QVERIFY(!p.button("cmdCopy")->isEnabled());
    QCOMPARE(Ole(p.label("lblEncryption")), 0x0000C0u);
    QCOMPARE(p.onMedium(), QStringList());
    // No floppy was made: Quit asks.
    QCOMPARE(p.form->CurrentStep(), frmMain::Step::CopyPanel);
}

void TestFloppy::keyFileSetting()
{
    QVERIFY2(KeyFiles().ok, qPrintable(KeyFiles().office.lastError()));
    TestEnv env;
    // No setting and a whitespace-only setting both mean encryption is not wanted, and MediumName
    // then leaves the name unchanged.
    QVERIFY(!FloppyCopy::CurrentEncryption().wanted());
    EncryptTo("  ");
    QVERIFY(!FloppyCopy::CurrentEncryption().wanted());
    QCOMPARE(FloppyCopy::MediumName("December052026a.mdb", FloppyCopy::CurrentEncryption()),
             QString("December052026a.mdb"));

    // A relative path is taken from the settings file's directory.
    EncryptTo("keys/office.asc");
    const QString keyFile = env.configHome() + "/keys/office.asc";
    FloppyCopy::Encryption encryption = FloppyCopy::CurrentEncryption();
    QCOMPARE(encryption.keyFile, keyFile);
    // A missing key file is wanted but not usable, and its problem is reported as Missing.
    QCOMPARE(int(encryption.key.problem), int(OpenPgp::KeyProblem::Missing));
    QVERIFY(!encryption.usable());
    QVERIFY(QDir().mkpath(env.configHome() + "/keys"));
    QVERIFY(QFile::copy(KeyFiles().path("office.asc"), keyFile));
    // Called again after the file appears, it now reports the key as usable, so nothing is cached
    // between calls.
    encryption = FloppyCopy::CurrentEncryption();
    QVERIFY(encryption.usable());
    QCOMPARE(FloppyCopy::MediumName("December052026a.mdb", encryption),
             QString("December052026a.mdb.gpg"));
}

void TestFloppy::encryptedSizeDecidesTheFloppy_data()
{
    QTest::addColumn<bool>("encrypted");
    QTest::newRow("encrypted, it fits") << true;
    QTest::newRow("not encrypted, too large") << false;
}

void TestFloppy::encryptedSizeDecidesTheFloppy()
{
    // A package just over the floppy's size that compresses well.
    QFETCH(bool, encrypted);
    QVERIFY2(KeyFiles().ok, qPrintable(KeyFiles().office.lastError()));
    // beforeBegin grows the template before Begin, so the package made is 1400001 bytes; only the
    // encrypted, compressed copy is small enough.
    FloppyPanel p(
        [&](FloppyPanel&) {
            if (encrypted)
                EncryptTo(KeyFiles().path("office.asc"));
        },
        [](FloppyPanel& panel) { panel.site->growTemplate(1400001); });
    QCOMPARE(QFileInfo(p.form->state().strPackagePath).size(), 1400001);
    QVERIFY(p.workFiles().isEmpty());
    if (!encrypted) {
        // Without encryption the wizard stops at TooLarge, so the constructor never clicks OK and
        // no copy is tried.
        QCOMPARE(p.form->CurrentStep(), frmMain::Step::TooLarge);
        return;
    }
    QCOMPARE(p.form->CurrentStep(), frmMain::Step::CopyPanel);
    p.copy("A");
    QCOMPARE(p.form->CurrentStep(), frmMain::Step::Copied);
    // Under 140000 bytes, a tenth of the bound, showing that the compressed, encrypted size is
    // what counts.
    QVERIFY(QFileInfo(p.onFloppy() + ".gpg").size() < 1400000 / 10);
    bool ok = false;
    QCOMPARE(KeyFiles().office.decrypt(p.onFloppy() + ".gpg", &ok),
             ReadTestFile(p.form->state().strPackagePath));
}

// Runs once, after the last test function.
void TestFloppy::cleanupTestCase()
{
    KeyFiles().office.stopAgent();
}

void TestFloppy::writeProtectedMedium()
{
    FloppyPanel p;
    // A read-only tmpfs over driveA stands for a write-protected disk; the test skips where it
    // cannot be mounted.
    ScratchMount medium(p.driveA, "ro,size=64k");
    if (!medium.ok())
        QSKIP(qPrintable("a write-protected medium is a read-only tmpfs, which cannot be mounted "
                         "here: " +
                         medium.error()));
    p.copy("A");
    QCOMPARE(MessageBox::history().size(), 1);
    QCOMPARE(MessageBox::history().first().text,
             "The floppy is write-protected." + QString(CR) + CR + "70  Permission denied");
    QCOMPARE(p.label("lblCopyMsg")->text(), QString("Floppy Drive Error ..."));
    QCOMPARE(p.form->CurrentStep(), frmMain::Step::CopyPanel);

    // A directory the operator may not write in is no write-protected disk.
    FloppyCopy::CopyOutcome denied{FloppyCopy::CopyResult::DriveError, 70, "Permission denied"};
    QVERIFY(FloppyCopy::CopyMessage(denied).startsWith("Error accessing floppy drive."));
    denied.writeProtected = true;
    QCOMPARE(FloppyCopy::CopyMessage(denied),
             "The floppy is write-protected." + QString(CR) + CR + "70  Permission denied");
}

void TestFloppy::removableMediumIsEjectedAfterTheCopy_data()
{
    // The drive column: "default" clears A's setting, "uuid" names the stick by UUID, and
    // "directory" keeps the test's directory.
    QTest::addColumn<QString>("drive");  // what A stands for
    // The medium column: "no power off" lacks power-off, "busy" refuses unmount, "bad copy" fails
    // read-back, and "bad copy, mounted" is already mounted.
    QTest::addColumn<QString>("medium"); // how the medium behaves
    QTest::addColumn<QString>("removal");
    QTest::addColumn<QStringList>("unmounted");
    QTest::addColumn<QStringList>("poweredOff");
    const QStringList stick{"/dev/sdb1"};
    const QString removable = "The disk can now be removed.";
    QTest::newRow("medium, ejected") << "default"
                                     << "" << removable << stick << stick;
    QTest::newRow("medium by its UUID, drive without power off")
        << "uuid"
        << "no power off" << removable << stick << QStringList();
    QTest::newRow("medium in use")
        << "default"
        << "busy"
        << "The disk is still in use and must be ejected before it is removed." << stick
        << QStringList();
    QTest::newRow("directory named in [Drives]") << "directory"
                                                 << ""
                                                 << "" << QStringList() << QStringList();
    // A failed copy still unmounts a medium mounted for it but does not power it off; one that was
    // already mounted is left mounted.
    QTest::newRow("failed copy, mounted for it") << "uuid"
                                                 << "bad copy"
                                                 << "" << stick << QStringList();
    QTest::newRow("failed copy, mounted already") << "uuid"
                                                  << "bad copy, mounted"
                                                  << "" << QStringList() << QStringList();
}

void TestFloppy::removableMediumIsEjectedAfterTheCopy()
{
    QFETCH(QString, drive);
    QFETCH(QString, medium);
    QFETCH(QString, removal);
    QFETCH(QStringList, unmounted);
    QFETCH(QStringList, poweredOff);
    // A disk really mounted on /media/floppy0 would disturb these expectations, so the test skips
    // on such a machine.
    if (RemovableMedia::MountedDirectories().contains("/media/floppy0"))
        QSKIP("this machine has a disk mounted on /media/floppy0");
    FloppyPanel p;
    RemovableMedia::FakeMedia media(p.env.path("media"));
    // The setting gives this UUID in lowercase and the listing in uppercase; the uuid rows still
    // find /dev/sdb1, so the match ignores case.
    auto stick = RemovableMedia::FakeMedia::stick("/dev/sdb1", "QTMSTICK", "1A2B-3C4D");
    stick.canPowerOff = medium != "no power off";
    if (medium.endsWith("mounted")) {
        QDir().mkpath(p.env.path("desktop/QTMSTICK"));
        stick.mountPoints = {p.env.path("desktop/QTMSTICK")};
    }
    // A second medium, listed first, must not be touched: the expected lists name only /dev/sdb1.
    media.list = {RemovableMedia::FakeMedia::stick("/dev/sdc1", "OTHER", "0000-0002"), stick};
    if (medium == "busy")
        media.unmountResult = RemovableMedia::UnmountResult::InUse;
    if (medium.startsWith("bad copy"))
        FileSystem::setReadBackHook([](const QString& written) { QFile::resize(written, 10); });
    if (drive == "default")
        SettingsStore::SaveSetting("QTM Assistant", "Drives", "A", "");
    else if (drive == "uuid")
        SettingsStore::SaveSetting("QTM Assistant", "Drives", "A", "uuid:1a2b-3c4d");
    p.copy("A");
    QCOMPARE(media.unmounted, unmounted);
    QCOMPARE(media.poweredOff, poweredOff);
    if (medium.startsWith("bad copy")) {
        QCOMPARE(MessageBox::history().size(), 1);
        QVERIFY(MessageBox::history().first().text.endsWith(
            "57  The copy on the floppy does not match the package"));
        QCOMPARE(p.form->CurrentStep(), frmMain::Step::CopyPanel);
        return;
    }
    QVERIFY(MessageBox::history().isEmpty());
    QCOMPARE(p.form->CurrentStep(), frmMain::Step::Copied);
    const QString success = "The package was successfully copied to the floppy disk.\n"
                            "Click 'Exit' to quit application.";
    if (drive == "directory") {
        // A directory is never unmounted, nor is any medium touched.
        QCOMPARE(FileHash(p.onFloppy()), FileHash(p.form->state().strPackagePath));
        QCOMPARE(media.mounted, QStringList());
        QCOMPARE(p.label("lblRec")->text(), success);
        return;
    }
    // Mounted for the copy, copied there alone, then unmounted.
    QCOMPARE(media.mounted, QStringList{"/dev/sdb1"});
    QCOMPARE(FileHash(p.env.path("media/QTMSTICK/December052026a.mdb")),
             FileHash(p.form->state().strPackagePath));
    QVERIFY(!QFile::exists(p.onFloppy()));
    // The removal line is appended to the success text after a "\n", and differs when the disk is
    // busy.
    QCOMPARE(p.label("lblRec")->text(), success + "\n" + removal);
}

void TestFloppy::driveLineFollowsTypingAndPlugging()
{
    if (RemovableMedia::MountedDirectories().contains("/media/floppy0"))
        QSKIP("this machine has a disk mounted on /media/floppy0");
    // The disk service, with nothing plugged in yet, is there before the window.
    QTemporaryDir mediaRoot;
    // The fake disk service exists before the panel, so the panel can follow it from the start.
    RemovableMedia::FakeMedia media(mediaRoot.path());
    FloppyPanel p;
    QLabel* line = p.label("lblDriveLine");
    QVERIFY(line->isVisible());
    QCOMPARE(line->text(), "A: " + p.driveA);
    // The drive line follows each keystroke: B shows its setting's path, and an empty letter
    // clears the line.
    QTest::keyClick(p.letter(), Qt::Key_B);
    QCOMPARE(line->text(), "B: " + p.env.path("no-drive-b"));
    QTest::keyClick(p.letter(), Qt::Key_Backspace);
    QCOMPARE(line->text(), QString());

    // With A's setting emptied, A stands for a removable medium, shown as "no disk" until one is
    // plugged in.
    SettingsStore::SaveSetting("QTM Assistant", "Drives", "A", "");
    QTest::keyClick(p.letter(), Qt::Key_A);
    QCOMPARE(line->text(), QString("A: no disk"));
    media.plug(RemovableMedia::FakeMedia::stick("/dev/sdb1", "QTMSTICK", "1A2B-3C4D"));
    // Plugging in updates the line without any keystroke, and the field's accessible description
    // carries the same text.
    QCOMPARE(line->text(), QString("A: QTMSTICK, 8.0 GB"));
    QCOMPARE(p.letter()->accessibleDescription(), QString("A: QTMSTICK, 8.0 GB"));
    media.unplug("/dev/sdb1");
    QCOMPARE(line->text(), QString("A: no disk"));
}

// Generates main() with an application object; the moc include is needed because the Q_OBJECT
// class is defined in this .cpp file.
QTEST_MAIN(TestFloppy)
#include "tst_floppy.moc"
