// The window that copies an earlier package from the archive to a floppy.
#include "ArchiveFixture.h"
#include "FormSupport.h"
#include "OfficeKeys.h"
#include "SiteFixture.h"
#include "Sql.h"
#include "TestSupport.h"

#include "platform/Drives.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"
#include "ui/Caption.h"
#include "ui/frmEarlierPackages.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <memory>
#include <unistd.h>

namespace {
const QDateTime kDay(QDate(2026, 12, 5), QTime(14, 30, 15));
const QString kCopied = "The package was successfully copied to the floppy disk.";

// An archive of three packages and one that cannot be read, drive A standing
// for a directory of the test and drive B for one that is missing.
struct EarlierWindow
{
    TestEnv env;
    SiteFixture site;
    QString driveA = env.path("floppy-a");
    std::unique_ptr<frmEarlierPackages> form;

    // encryptTo, when given, is set as the office's key file before the
    // window opens.
    explicit EarlierWindow(bool withPackages = true, bool openNow = true,
                           const SiteMaker::Options& options = SiteFixture::smallSite(),
                           const QString& encryptTo = QString())
        : site(env, options)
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
        if (!encryptTo.isEmpty())
            SettingsStore::SaveSetting("QTM Assistant", "Delivery", "EncryptTo", encryptTo);
        if (openNow)
            open();
    }
    void open()
    {
        form = std::make_unique<frmEarlierPackages>(site.repository() + "/", QString());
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
    // Selects the package of that name.
    void select(const QString& name)
    {
        const auto found = list()->findItems(name, Qt::MatchExactly, 0);
        if (found.size() != 1)
            qFatal("no row %s", qPrintable(name));
        list()->setCurrentItem(found.first());
    }
    QStringList rowOf(const QString& name) const
    {
        const auto found = list()->findItems(name, Qt::MatchExactly, 0);
        return found.size() == 1 ? row(list()->indexOfTopLevelItem(found.first())) : QStringList();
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
    void packagesThatMustNotGoUnasked();
    void endlessViewAndClosingWhileReading();
    void packageWhoseRunWasKilledBeforeItsLogRow();
    void encryptedCopy();
    void keyProblemStopsTheCopy();
    void cleanupTestCase();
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
    // The message stands in the list's place, and Close has the focus.
    QVERIFY(!w.list()->isVisible());
    QCOMPARE(QApplication::focusWidget(), w.get<QPushButton>("cmdClose"));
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
             (QStringList{"December012026a.mdb", "December012026a.mdb.sha256"}));
    QVERIFY(ChecksumVerifies(w.driveA, "December012026a.mdb.sha256"));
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

// A package that cannot be read is refused; one too large for a floppy is
// copied only when the operator says so.
void TestEarlierWindow::packagesThatMustNotGoUnasked()
{
    EarlierWindow w(true, false);
    const QString repo = w.site.repository();
    // Cut short, as a full disk or an interrupted copy leaves it.
    MakeArchivedPackage(w.site, "December022026a.mdb", 200, 300, kDay.addDays(-3));
    QFile cut(repo + "/December022026a.mdb");
    QVERIFY(cut.open(QIODevice::ReadWrite) && cut.resize(cut.size() - 1024));
    cut.close();
    // A transaction that was under way when the machine stopped: the file
    // and its hot journal as a crash leaves them.
    MakeArchivedPackage(w.site, "December022026b.mdb", 1, 1, kDay.addDays(-3));
    {
        Sql::Connection writer(repo + "/December022026b.mdb");
        writer.exec("PRAGMA cache_size=1");
        writer.exec("BEGIN");
        writer.exec("INSERT INTO tblTest (ss_no, Type) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                    "SELECT i + 1 FROM n WHERE i < 5000) SELECT printf('%09d', i), '04050' FROM n");
        QVERIFY(QFile::copy(repo + "/December022026b.mdb", repo + "/December022026c.mdb"));
        QVERIFY(QFile::copy(repo + "/December022026b.mdb-journal",
                            repo + "/December022026c.mdb-journal"));
    }
    SetFileWritten(repo + "/December022026c.mdb", kDay.addDays(-3));
    QVERIFY(QFile::remove(repo + "/December022026b.mdb"));
    // Too large for a floppy.
    MakeArchivedPackage(w.site, "December042026a.mdb", 0, 1, kDay.addDays(-1));
    Sql::Exec(repo + "/December042026a.mdb",
              "INSERT INTO tblTest (ss_no, Type) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
              "i + 1 FROM n WHERE i < 40000) SELECT printf('%040d', i), '04050' FROM n");
    SetFileWritten(repo + "/December042026a.mdb", kDay.addDays(-1));
    QVERIFY(QFileInfo(repo + "/December042026a.mdb").size() > 1400000);
    w.open();
    const auto archive = DirectorySnapshot(repo);

    QCOMPARE(w.rowOf("December022026a.mdb").mid(3),
             QStringList({"cannot be read", "the file is cut short"}));
    QCOMPARE(w.rowOf("December022026c.mdb").mid(3),
             QStringList({"cannot be read", "an unfinished change lies beside it"}));
    QCOMPARE(w.rowOf("December042026a.mdb").mid(3),
             QStringList({"0 candidates, 40,001 tests", "too large for a floppy"}));
    QCOMPARE(w.rowOf("December052026a.mdb")[4], QString());

    for (const QString name : {"December022026a.mdb", "December022026c.mdb"}) {
        w.select(name);
        w.copy("A");
        QVERIFY2(LastMessage().startsWith("The package " + name + " cannot be read ("),
                 qPrintable(LastMessage()));
        QVERIFY(!QFile::exists(w.driveA + "/" + name));
    }

    w.select("December042026a.mdb");
    MessageBox::queueAnswer(MessageBox::vbNo);
    w.copy("A");
    QCOMPARE(MessageBox::history().last().style, MessageBox::vbYesNo + MessageBox::vbExclamation);
    QVERIFY(LastMessage().contains("too large to fit on a floppy"));
    QVERIFY(!QFile::exists(w.driveA + "/December042026a.mdb"));
    const auto asked = MessageBox::history().size();
    MessageBox::queueAnswer(MessageBox::vbYes);
    w.copy("A");
    QCOMPARE(MessageBox::history().size(), asked + 1);
    QCOMPARE(FileHash(w.driveA + "/December042026a.mdb"), FileHash(repo + "/December042026a.mdb"));
    QCOMPARE(Caption(w.status()), kCopied);
    QCOMPARE(DirectorySnapshot(repo), archive);
}

// A package whose tblCandidate is a view that never ends is shown as
// unreadable without being run; a window closed while it still reads the
// archive closes at once.
void TestEarlierWindow::endlessViewAndClosingWhileReading()
{
    EarlierWindow w(true, false);
    const QString repo = w.site.repository();
    MakeArchivedPackage(w.site, "December042026a.mdb", 0, 0, kDay.addDays(-1));
    Sql::Exec(repo + "/December042026a.mdb",
              "DROP TABLE tblCandidate; CREATE VIEW tblCandidate AS WITH RECURSIVE r(x) AS "
              "(SELECT 1 UNION ALL SELECT x + 1 FROM r) SELECT x FROM r");
    SetFileWritten(repo + "/December042026a.mdb", kDay.addDays(-1));
    w.open();
    QCOMPARE(w.rowOf("December042026a.mdb").mid(3),
             QStringList({"cannot be read", "it has no table tblCandidate"}));

    // Many packages (links to one): the window shows before they are read,
    // and takes input.
    const QByteArray one = QFile::encodeName(repo + "/December052026a.mdb");
    for (int i = 0; i < 3000; ++i) {
        const QString name = QStringLiteral("/December%1%2%3.mdb")
                                 .arg(i / 26 % 28 + 1, 2, 10, QChar('0'))
                                 .arg(1900 + i / 26 / 28)
                                 .arg(QChar(u'a' + i % 26));
        QCOMPARE(::link(one.constData(), QFile::encodeName(repo + name).constData()), 0);
    }
    w.form = std::make_unique<frmEarlierPackages>(repo + "/", QString());
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    QTRY_VERIFY(w.list()->topLevelItemCount() > 0);
    QVERIFY(w.form->Filling());
    QElapsedTimer closing;
    closing.start();
    QTest::mouseClick(w.get<QPushButton>("cmdClose"), Qt::LeftButton);
    QVERIFY(!w.form->isVisible());
    w.form.reset();
    qInfo("closed while reading in %lld ms", closing.elapsed());
}

// A run ended between naming its package and writing its log row leaves a
// complete package that the log does not know: the next run packages the
// same rows again. The window marks it and asks before it is copied.
void TestEarlierWindow::packageWhoseRunWasKilledBeforeItsLogRow()
{
    SiteMaker::Options options = SiteFixture::smallSite(3000, 4000, 500);
    options.logRows = {{QDateTime(QDate(2026, 11, 2), QTime(8, 15)), 100, 200, 50}};
    EarlierWindow w(false, false, options);
    const QString local = w.site.localDb();
    const QString repo = w.site.repository();
    const qint64 logRows = Sql::Count(local, "tblTransactionLog");
    const qint64 emptyPackage = QFileInfo(w.site.templateDb()).size();
    const QString packager =
        QString::fromLocal8Bit(qgetenv("QTM_TEST_BINARY_DIR")) + "/tests/qtm-test-packager";
    const auto dated = [&] { return QDir(repo).entryList({"*.mdb"}, QDir::Files); };

    // Killed once its package is complete under its name: a reader of the
    // site's database holds the log row's commit back meanwhile.
    QString killed;
    for (int attempt = 0; attempt < 5 && killed.isEmpty(); ++attempt) {
        const QStringList before = dated();
        QProcess run;
        run.start(packager);
        QVERIFY(run.waitForStarted());
        bool wasKilled = false;
        while (!run.waitForFinished(1)) {
            QStringList now = dated();
            for (const QString& old : before)
                now.removeAll(old);
            if (now.size() != 1)
                continue;
            const QString path = repo + "/" + now.first();
            if (QFile::exists(path + "-journal") || QFileInfo(path).size() <= emptyPackage)
                continue;
            Sql::Connection reader(local, Sql::Connection::ReadOnly);
            reader.tryExec("BEGIN");
            reader.tryExec("SELECT count(*) FROM tblTransactionLog");
            run.kill();
            run.waitForFinished(-1);
            wasKilled = run.exitStatus() == QProcess::CrashExit;
            if (wasKilled && Sql::Count(local, "tblTransactionLog") == logRows)
                killed = now.first();
            break;
        }
        if (!killed.isEmpty())
            break;
        // Too late or too early: start again from a site without the run.
        for (const QString& name : dated())
            if (!before.contains(name))
                QFile::remove(repo + "/" + name);
        if (Sql::Count(local, "tblTransactionLog") > logRows)
            Sql::Exec(local, "DELETE FROM tblTransactionLog WHERE CAST(tr_id AS INTEGER) > "
                             "(SELECT min(CAST(tr_id AS INTEGER)) FROM tblTransactionLog)");
    }
    QVERIFY2(!killed.isEmpty(), "no run was killed between its package and its log row");
    QVERIFY(Sql::Count(repo + "/" + killed, "tblCandidate") > 0);

    // Its rows are above the log's newest marks: they will be packaged again.
    w.open();
    QCOMPARE(w.rowOf(killed)[4], QString("not logged: its rows were packaged again"));
    w.form.reset();

    // The next run packages them again and logs them.
    QProcess next;
    next.start(packager);
    QVERIFY(next.waitForFinished(60000));
    QCOMPARE(next.readAllStandardOutput().trimmed(), QByteArray("CREATED"));
    QCOMPARE(Sql::Count(local, "tblTransactionLog"), logRows + 1);
    QCOMPARE(dated().size(), 2);
    QString again = dated().first() == killed ? dated().last() : dated().first();

    w.open();
    QCOMPARE(w.rowOf(killed)[4], QString("not logged: its rows were packaged again"));
    QCOMPARE(w.rowOf(again)[4], QString());
    QCOMPARE(w.selected(), again); // the later letter is the newer package

    // The logged one goes without a question; the other only when the
    // operator says so.
    w.copy("A");
    QVERIFY(MessageBox::history().isEmpty());
    QVERIFY(QFile::exists(w.driveA + "/" + again));
    w.select(killed);
    MessageBox::queueAnswer(MessageBox::vbNo);
    w.copy("A");
    QCOMPARE(MessageBox::history().size(), 1);
    QVERIFY2(LastMessage().contains("ZVK would get them twice"), qPrintable(LastMessage()));
    QVERIFY(!QFile::exists(w.driveA + "/" + killed));
    MessageBox::queueAnswer(MessageBox::vbYes);
    w.copy("A");
    QCOMPARE(FileHash(w.driveA + "/" + killed), FileHash(repo + "/" + killed));
}

void TestEarlierWindow::encryptedCopy()
{
    // The same steps as the floppy panel: the notice, the encrypted copy and
    // its checksum, nothing unencrypted on the medium.
    QVERIFY2(KeyFiles().ok, qPrintable(KeyFiles().office.lastError()));
    EarlierWindow w(true, true, SiteFixture::smallSite(), KeyFiles().path("office.gpg"));
    QVERIFY(MessageBox::history().isEmpty());
    QLabel* notice = w.get<QLabel>("lblEncryption");
    QCOMPARE(Caption(notice), "The copy is encrypted for ZVK Office <office@zvk.invalid> (key " +
                                  KeyFiles().fingerprint.right(16) + ").");
    QVERIFY(notice->isVisible());
    const auto archive = DirectorySnapshot(w.site.repository());
    w.copy("A");
    QCOMPARE(Caption(w.status()), kCopied);
    QCOMPARE(QDir(w.driveA).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"December052026a.mdb.gpg", "December052026a.mdb.gpg.sha256"}));
    QVERIFY(ChecksumVerifies(w.driveA, "December052026a.mdb.gpg.sha256"));
    bool ok = false;
    QCOMPARE(KeyFiles().office.decrypt(w.driveA + "/December052026a.mdb.gpg", &ok),
             ReadTestFile(w.site.repository() + "/December052026a.mdb"));
    QVERIFY2(ok, qPrintable(KeyFiles().office.lastError()));
    QCOMPARE(DirectorySnapshot(w.site.repository()), archive);
}

void TestEarlierWindow::keyProblemStopsTheCopy()
{
    QVERIFY2(KeyFiles().ok, qPrintable(KeyFiles().office.lastError()));
    const QString secret = KeyFiles().path("office-secret.asc");
    EarlierWindow w(true, true, SiteFixture::smallSite(), secret);
    QCOMPARE(MessageBox::history().size(), 1);
    QCOMPARE(LastMessage(), "The package cannot be encrypted for the office:" + QString(QChar(13)) +
                                "the key file " + secret +
                                " holds a private key; the site needs the office's public key "
                                "only." +
                                QChar(13) + "Nothing is copied until the key file is fixed.");
    QLabel* notice = w.get<QLabel>("lblEncryption");
    QVERIFY(notice->isVisible());
    QCOMPARE(Ole(notice), 0x0000C0u);
    QVERIFY(!w.get<QPushButton>("cmdCopy")->isEnabled());
    w.copy("A");
    w.form->cmdCopy_Click();
    QCOMPARE(MessageBox::history().size(), 1);
    QVERIFY(QDir(w.driveA).isEmpty());
}

void TestEarlierWindow::cleanupTestCase()
{
    KeyFiles().office.stopAgent();
}

QTEST_MAIN(TestEarlierWindow)
#include "tst_earlierwindow.moc"
