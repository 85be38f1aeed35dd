// The main window: the states of a start, the Begin run, the exit questions
// and the close guard.
#include "SiteFixture.h"
#include "Sql.h"
#include "TestSupport.h"
#include "WizardRun.h"

#include "FakeStartupView.h"
#include "FormSupport.h"
#include "platform/EventPump.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"
#include "ui/Caption.h"
#include "ui/InputDropper.h"
#include "ui/frmEarlierPackages.h"
#include "ui/frmMain.h"
#include "ui/mdlHelp.h"
#include "wizard/mdlDatabase.h"
#include "wizard/mdlGlobal.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

namespace {
// QuestionsAsked counts this text only when it is shown in the Yes/No exclamation style.
const QString kQuitQuestion = "Are you sure you want to quit?";

// A loaded, shown window on a site.
struct Wizard
{
    // The form is created before the constructor body runs, so each test must build its TestEnv
    // and SiteFixture before its Wizard.
    std::unique_ptr<frmMain> form = std::make_unique<frmMain>();

    // Loading reads the site as it is on disk at this moment, so anything a test removes or
    // changes has to happen before the Wizard is built.
    Wizard()
    {
        form->Form_Load();
        form->show();
    }
    // A missing control ends the whole run with its name, instead of returning a null pointer that
    // would crash later with no hint about which control it was.
    template <typename T> T* get(const char* name) const
    {
        T* child = form->findChild<T*>(QLatin1String(name));
        if (!child)
            qFatal("no control %s", name);
        return child;
    }
    QLabel* label(const char* name) const { return get<QLabel>(name); }
    QPushButton* button(const char* name) const { return get<QPushButton>(name); }
    QAction* action(const char* name) const { return get<QAction>(name); }
    // Tests use visibility to tell whether a close was accepted: a refused close leaves the window
    // shown.
    bool open() const { return form->isVisible(); }
    // The key goes to the window itself, so it reaches whatever button the window treats as its
    // cancel button.
    void escape() const { QTest::keyClick(form.get(), Qt::Key_Escape); }
};

// Begin, then OK: the floppy panel is on show.
void ReachFloppyPanel(const Wizard& w)
{
    // Begin runs the whole package build before the click returns. OK then switches to the floppy
    // panel, which is why callers must have fixed the clock and set up a site with records to
    // package.
    w.button("cmdBegin")->click();
    w.button("cmdCancelOK")->click();
}

// Counts only boxes with exactly this text and the Yes/No exclamation style, so a plain message
// with the same words does not count. Callers queue one answer before each action they expect to
// ask.
int QuestionsAsked(const QString& text)
{
    int n = 0;
    for (const auto& shown : MessageBox::history())
        if (shown.text == text && shown.style == (MessageBox::vbYesNo | MessageBox::vbExclamation))
            ++n;
    return n;
}
} // namespace

class TestWizard : public QObject
{
    Q_OBJECT
private slots:
    void startupProblemScreen_data();
    void startupProblemScreen();
    void longPathShowsWhole_data();
    void longPathShowsWhole();
    void everyControlHasAName();
    void nothingToPackage_data();
    void nothingToPackage();
    void readyAsksBeforeClosing_data();
    void readyAsksBeforeClosing();
    void helpIsReleasedOnceOnARealClose();
    void helpWorksAfterAStartupProblem();
    void beginCreatesThePackage();
    void nothingInterruptsARun();
    void inputDuringARunIsDropped();
    void dropperTakesOnlyThatWindowsInput();
    void packageCreatedRefusesEveryClose();
    void okSwitchesToTheFloppyPanel();
    void tooLargePackage();
    void driveLetterKeys_data();
    void driveLetterKeys();
    void quitAsksUnlessDone_data();
    void quitAsksUnlessDone();
    void copyPanelCloseAsksAndReleasesHelpOnce();
    void pasteDoesNotReachTheDriveLetter();
    void driveLetterTakesNoOtherText_data();
    void driveLetterTakesNoOtherText();
    void transactionLogFailure();
    void allSetsEmptyAtBegin();
    void floppySizeBoundary_data();
    void floppySizeBoundary();
    void copyEarlierPackageItem_data();
    void copyEarlierPackageItem();
    void earlierPackagesWindowLeavesTheWizardAsItWas_data();
    void earlierPackagesWindowLeavesTheWizardAsItWas();
};

void TestWizard::startupProblemScreen_data()
{
    // Captions break lines with CR; the labels show each one as LF.
    const QString cr(QChar(13));
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("caption"); // as set, with CR line breaks
    // lblPathName: "-" hidden, "" shown empty, else shown with the site's
    // directory followed by this.
    QTest::addColumn<QString>("path");
    // A path of "-" means lblPathName stays hidden for this problem.
    QTest::newRow("installation missing")
        << "no installation"
        << "An install of the ZVK QTM Database System was not found." + cr + cr +
               "To correct this problem, re-install the database system. The setup program, "
               "zoVevUd.exe can be found on your CD."
        << "-";
    QTest::newRow("installation not in its place")
        << "installation moved"
        << "ZVK QTM Database System was not found in the expected place." + cr + cr +
               "To correct this problem, re-install the database system.The setup program, "
               "zoVevUd.exe can be found on your CD."
        << "-";
    QTest::newRow("package directory missing")
        << "no package directory"
        << "Application's directory structure is invalid. Cannot process student information "
           "and test scores."
        << "";
    QTest::newRow("dbLocal.mdb missing")
        << "no dbLocal"
        << "Local database containing student records was not found. Click Exit, make sure "
           "dbLocal.mdb is at the location shown below, and then run application again."
        << "/";
    QTest::newRow("dbDistribute.mdb missing")
        << "no template"
        << "Package database file was not found. Click Exit, make sure dbDistribute.mdb is at "
           "the location shown below, and then run application again."
        << "/package/";
}

void TestWizard::startupProblemScreen()
{
    QFETCH(QString, problem);
    QFETCH(QString, caption);
    QFETCH(QString, path);
    TestEnv env;
    std::unique_ptr<SiteFixture> site;
    // Every problem except the missing installation needs a site, and each case then removes one
    // part of it. The moved installation is first registered through the installation entry, and
    // then its directory is deleted.
    if (problem != "no installation")
        site = std::make_unique<SiteFixture>(env);
    if (problem == "installation moved") {
        site->FindThroughInstallation(env);
        QVERIFY(QDir(site->dir()).removeRecursively());
    } else if (problem == "no package directory") {
        QVERIFY(QDir(site->dir() + "/package").removeRecursively());
    } else if (problem == "no dbLocal") {
        QVERIFY(QFile::remove(site->localDb()));
    } else if (problem == "no template") {
        QVERIFY(QFile::remove(site->templateDb()));
    }
    Wizard w;
    QCOMPARE(w.form->CurrentStep(), frmMain::Step::StartupProblem);
    QCOMPARE(Caption(w.label("lblErrMsg")), caption);
    // Each CR is a line of its own on the screen.
    QCOMPARE(w.label("lblErrMsg")->text(), QString(caption).replace(QChar(13), QChar(10)));
    QCOMPARE(w.label("lblErrMsg")->text().count(QChar(10)), caption.count(QChar(13)));

    // Exactly what the start-up problem lists is on the panel, nothing under it.
    QStringList expected = {"cmdCancelOK", "lblErrMsg"};
    // An empty path means the label is shown with empty text; any other value is appended to the
    // site's directory.
    if (path != "-") {
        expected << "lblPathName";
        QCOMPARE(w.label("lblPathName")->text(), path.isEmpty() ? QString() : site->dir() + path);
    }
    QStringList shown;
    // Names of every visible control on pctMain are sorted before comparing, so order does not
    // matter but any extra visible control fails.
    for (QWidget* control : w.get<QWidget>("pctMain")->findChildren<QWidget*>())
        if (control->isVisible())
            shown << control->objectName();
    shown.sort();
    expected.sort();
    QCOMPARE(shown, expected);
    QVERIFY(!w.label("lblTitle")->isVisible());
    QVERIFY(!w.label("lblMsg")->isVisible());
    QCOMPARE(w.button("cmdCancelOK")->text(), QString("&Exit"));

    // Exit on a start-up problem closes at once; the empty history shows that no quit question was
    // asked.
    QTest::mouseClick(w.button("cmdCancelOK"), Qt::LeftButton);
    QVERIFY(!w.open());
    QVERIFY(MessageBox::history().isEmpty());
}

void TestWizard::longPathShowsWhole_data()
{
    QTest::addColumn<QStringList>("folders"); // under the test's root
    QTest::newRow("short") << QStringList{"site"};
    // One long folder name with no blanks or slashes forces the label to break inside a word.
    QTest::newRow("no blanks or slashes to break at") << QStringList{
        QString("the-data-directory-that-an-operator-needs-to-read-") + QString(150, 'x')};
    QTest::newRow("longer than the panel is wide many times")
        << QStringList{QString(200, 'a'), QString(200, 'b'), "with blanks " + QString(120, 'c')};
}

void TestWizard::longPathShowsWhole()
{
    QFETCH(QStringList, folders);
    TestEnv env;
    const QString dir = env.path(folders.join('/'));
    // Only the package directory is created, so the start stops at the missing dbLocal.mdb, whose
    // label shows the directory followed by "/".
    QVERIFY(QDir().mkpath(dir + "/package")); // dbLocal.mdb is missing
    SetDataDirectory(dir);
    Wizard w;
    QCOMPARE(w.form->CurrentStep(), frmMain::Step::StartupProblem);
    QLabel* path = w.label("lblPathName");
    const QString expected = dir + "/";
    QCOMPARE(path->text(), expected);
    QCOMPARE(path->toolTip(), expected);
    QCOMPARE(path->accessibleDescription(), expected);

    // The label is tall enough for the whole text at its width, lies on the
    // panel and leaves the Exit button free.
    QVERIFY(path->isVisible());
    // heightForWidth is the height the wrapped text needs at the label's current width. A shorter
    // label would clip the last lines.
    QVERIFY2(path->height() >= path->heightForWidth(path->width()),
             qPrintable(
                 QString("%1 < %2").arg(path->height()).arg(path->heightForWidth(path->width()))));
    QVERIFY(w.get<QWidget>("pctMain")->rect().contains(path->geometry()));
    QVERIFY(!path->geometry().intersects(w.button("cmdCancelOK")->geometry()));

    // The text is drawn down to the label's last line.
    const QImage shot = path->grab().toImage();
    // The bottom-right pixel is taken as the background colour. The lowest row holding any other
    // colour is where the text ends.
    const QRgb paper = shot.pixel(shot.width() - 1, shot.height() - 1);
    int lowestInk = -1;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) != paper)
                lowestInk = y;
    // The number of lines is the label's height divided by the line spacing, rounded: a height of
    // 60 with a spacing of 20 gives 3.
    const int lines = qRound(double(path->height()) / path->fontMetrics().lineSpacing());
    // The ink must reach into the last line's band. With a height of 60 and a spacing of 20, some
    // ink must lie below row 40.
    QVERIFY2(lowestInk > shot.height() - path->fontMetrics().lineSpacing(),
             qPrintable(QString("ink down to %1 of %2").arg(lowestInk).arg(shot.height())));
    // A path longer than 100 characters cannot fit on one line, so it must wrap onto at least two.
    if (expected.size() > 100)
        QVERIFY2(lines >= 2, qPrintable(QString::number(lines)));
}

void TestWizard::everyControlHasAName()
{
    TestEnv env;
    SiteFixture site(env);
    Wizard w;
    // Every test finds controls by object name, so an unnamed control could not be reached this
    // way.
    QCOMPARE(UnnamedControls(w.form.get()), QStringList());
}

void TestWizard::nothingToPackage_data()
{
    // The "how" column comes from AddWaysToClose, one row for each way of closing the window.
    AddWaysToClose();
}

void TestWizard::nothingToPackage()
{
    QFETCH(QString, how);
    TestEnv env;
    SiteMaker::Options options = SiteFixture::smallSite(3, 2, 1);
    // A log row ending at 3, 2 and 1, the same numbers given to smallSite, leaves nothing new to
    // package.
    options.logRows.append({QDateTime(QDate(2026, 12, 1), QTime(8, 0)), 3, 2, 1});
    SiteFixture site(env, options);
    // A row is left in the template. Its count of 0 later shows that the template was emptied even
    // though nothing is packaged.
    Sql::Exec(site.templateDb(), "INSERT INTO tblCandidate (ss_no) VALUES ('left by a run')");
    Wizard w;
    QCOMPARE(w.label("lblMsg")->text(),
             QString("There are no new students or test scores to package."));
    // This is the same colour the too-large message uses.
    QCOMPARE(Ole(w.label("lblMsg")), 0x0000C0u);
    QVERIFY(!w.button("cmdBegin")->isVisible());
    QVERIFY(!w.label("lblTitle")->isVisible());
    QVERIFY(w.action("mnu_exit")->isEnabled());
    // The template was prepared all the same.
    QCOMPARE(Sql::Count(site.templateDb(), "tblCandidate"), 0);

    // With nothing to package, closing asks no question; the empty history checks this for each
    // way of closing.
    CloseBy(w.form.get(), how);
    QVERIFY(!w.open());
    QVERIFY(MessageBox::history().isEmpty());
}

void TestWizard::readyAsksBeforeClosing_data()
{
    AddWaysToClose();
}

void TestWizard::readyAsksBeforeClosing()
{
    QFETCH(QString, how);
    TestEnv env;
    SiteFixture site(env);
    Wizard w;
    QVERIFY(w.button("cmdBegin")->isVisible());
    QVERIFY(w.label("lblTitle")->isVisible());
    QCOMPARE(w.label("lblMsg")->text(), QString("Ready to package new student records."));
    // Each act closes the window in the same way as the data row, so every way of closing is
    // checked with both answers.
    auto act = [&] { CloseBy(w.form.get(), how); };

    // No keeps the window open and leaves blnConfirmExit set, so the next close asks again.
    MessageBox::queueAnswer(MessageBox::vbNo);
    act();
    QVERIFY(w.open());
    QCOMPARE(QuestionsAsked(kQuitQuestion), 1);
    QVERIFY(w.form->state().blnConfirmExit);

    MessageBox::queueAnswer(MessageBox::vbYes);
    act();
    QVERIFY(!w.open());
    // The count reaches 2 only if the second close asked again, not only the first.
    QCOMPARE(QuestionsAsked(kQuitQuestion), 2); // asked once per close, also from the title bar
}

void TestWizard::helpIsReleasedOnceOnARealClose()
{
    TestEnv env;
    SiteFixture site(env);
    Wizard w;
    w.action("mnu_help_contents")->trigger();
    w.action("mnu_help_contents")->trigger();
    // Each trigger makes its own request, so two triggers count 2.
    QCOMPARE(w.form->help().ContentsRequests(), 2);
    MessageBox::queueAnswer(MessageBox::vbNo);
    w.form->close();
    // Help is asked to quit only when a close goes through, and then exactly once.
    QCOMPARE(w.form->help().QuitRequests(), 0); // a refused close leaves help alone
    MessageBox::queueAnswer(MessageBox::vbYes);
    w.form->close();
    QVERIFY(!w.open());
    QCOMPARE(w.form->help().QuitRequests(), 1);
}

void TestWizard::helpWorksAfterAStartupProblem()
{
    TestEnv env;
    // A TestEnv with no site gives neither a data directory nor an installation entry, which leads
    // to the "not found" problem.
    Wizard w; // no data directory set and no installation entry
    QVERIFY(w.label("lblErrMsg")->isVisible());
    QVERIFY(w.label("lblErrMsg")
                ->text()
                .startsWith("An install of the ZVK QTM Database System was not found."));
    // The help file is found next to the application, even though no site exists.
    QCOMPARE(w.form->help().HelpFile(), QCoreApplication::applicationDirPath() + "/ZVKDb.hlp");
    w.action("mnu_help_contents")->trigger();
    QVERIFY(w.form->help().Viewer() != nullptr);
    w.button("cmdCancelOK")->click();
    QVERIFY(!w.open());
    QCOMPARE(w.form->help().QuitRequests(), 1);
}

void TestWizard::beginCreatesThePackage()
{
    TestEnv env;
    FixClockOnPackagingDay();
    SiteFixture site(env, SiteFixture::smallSite(3, 2, 1));
    Wizard w;
    w.button("cmdBegin")->click();

    // The run is over when the click returns, so the bar is checked at its end state.
    auto* progress = w.get<QProgressBar>("prgProgress");
    QVERIFY(progress->isVisible());
    QCOMPARE(progress->minimum(), 0);
    QCOMPARE(progress->maximum(), 6);
    QCOMPARE(progress->value(), 6);
    QVERIFY(w.label("lblPackageCreated")->isVisible());
    QCOMPARE(w.label("lblPackageCreated")->text(),
             QString("Package created. Click 'Ok' to continue."));
    QVERIFY(!w.label("lblWorking")->isVisible());
    QVERIFY(!w.label("lblMsg")->isVisible());
    QVERIFY(!w.label("lblTitle")->isVisible());
    QCOMPARE(w.button("cmdCancelOK")->text(), QString("O&K"));
    QVERIFY(w.button("cmdBegin")->isVisible());
    QVERIFY(!w.button("cmdBegin")->isEnabled());
    QVERIFY(!w.action("mnu_exit")->isEnabled());
    // The package database is closed after the run, so the file in the archive is complete.
    QVERIFY(!w.form->state().dbDistribute->IsOpen());
    QCOMPARE(Sql::Count(site.localDb(), "tblTransactionLog"), 1);
    // The package name follows the day set by FixClockOnPackagingDay. This is why every test that
    // builds a package fixes the clock first.
    QCOMPARE(Sql::Count(site.repository() + "/December052026a.mdb", "tblTest"), 3);

    // A second press does nothing: one package per start.
    w.button("cmdBegin")->click();
    // The button is disabled by now, and clicking a disabled QPushButton does nothing, so no
    // second log row is written.
    QCOMPARE(Sql::Count(site.localDb(), "tblTransactionLog"), 1);
}

void TestWizard::nothingInterruptsARun()
{
    TestEnv env;
    FixClockOnPackagingDay();
    SiteFixture site(env);
    Wizard w;
    // Runs while the run yields to the window: a close and a second Begin.
    bool fired = false;
    // A zero-delay timer fires the first time the run processes events. It tries a close, a second
    // Begin and OK while the run is still working.
    QTimer::singleShot(0, w.form.get(), [&] {
        fired = true;
        w.form->close();
        w.button("cmdBegin")->click();
        w.button("cmdCancelOK")->click();
    });
    w.button("cmdBegin")->click();
    // fired shows that the run did yield. The open window, the single log row and the single
    // archive file show that none of the three calls took effect.
    QVERIFY(fired);
    QVERIFY(w.open());
    QVERIFY(w.label("lblPackageCreated")->isVisible());
    QCOMPARE(Sql::Count(site.localDb(), "tblTransactionLog"), 1);
    QCOMPARE(QDir(site.repository()).entryList(QDir::Files).size(), 1);
    QVERIFY(MessageBox::history().isEmpty());
}

void TestWizard::inputDuringARunIsDropped()
{
    TestEnv env;
    FixClockOnPackagingDay();
    SiteFixture site(env);
    Wizard w;
    w.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    QPushButton* exitButton = w.button("cmdCancelOK");
    // The operator clicks Exit while the run works; the window system queues
    // the click. Once the run is over that button reads OK: the click must
    // not press it then.
    QTimer::singleShot(0, w.form.get(), [&] { QueueClick(exitButton); });
    w.button("cmdBegin")->click();
    // The two extra passes deliver anything still queued. The hidden floppy panel shows that the
    // queued click was dropped, not delivered to OK.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QVERIFY(w.label("lblPackageCreated")->isVisible());
    QVERIFY(!w.get<QWidget>("pctCopy")->isVisible());
    QCOMPARE(exitButton->text(), QString("O&K"));
}

void TestWizard::dropperTakesOnlyThatWindowsInput()
{
    QWidget wizard;
    auto* button = new QPushButton("Exit", &wizard);
    button->setGeometry(10, 10, 80, 30);
    QWidget other; // stands for a message box shown during a run
    auto* otherButton = new QPushButton("OK", &other);
    otherButton->setGeometry(10, 10, 80, 30);
    wizard.show();
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    int clicks = 0;
    int otherClicks = 0;
    connect(button, &QPushButton::clicked, [&] { ++clicks; });
    connect(otherButton, &QPushButton::clicked, [&] { ++otherClicks; });

    // The dropper is bound to one window: between Start and Stop it discards that window's input
    // and lets other windows' input through.
    InputDropper dropper(&wizard);
    dropper.Start();
    QueueClick(button);
    QueueClick(otherButton);
    // Both queued clicks are delivered during this pump, while the dropper is active.
    EventPump::DoEvents();
    dropper.Stop();
    QCoreApplication::processEvents();
    QCOMPARE(clicks, 0);      // dropped, not kept for later
    QCOMPARE(otherClicks, 1); // another window works as usual

    QueueClick(button);
    QCoreApplication::processEvents();
    QCOMPARE(clicks, 1); // and the window takes clicks again afterwards
}

void TestWizard::packageCreatedRefusesEveryClose()
{
    TestEnv env;
    FixClockOnPackagingDay();
    SiteFixture site(env);
    Wizard w;
    w.button("cmdBegin")->click();
    // With a package created, a close from the title bar is refused without any question, and Esc
    // does not press OK either.
    w.form->close();
    QVERIFY(w.open());
    w.escape();
    QVERIFY(w.open());
    QVERIFY(w.label("lblPackageCreated")->isVisible()); // Esc did not press OK
    QVERIFY(MessageBox::history().isEmpty());
}

void TestWizard::okSwitchesToTheFloppyPanel()
{
    TestEnv env;
    FixClockOnPackagingDay();
    SiteFixture site(env);
    Wizard w;
    ReachFloppyPanel(w);
    QVERIFY(w.get<QWidget>("pctCopy")->isVisible());
    QVERIFY(!w.get<QWidget>("pctMain")->isVisible());
    QVERIFY(w.action("mnu_exit")->isEnabled());
    auto* letter = w.get<QLineEdit>("txtDriveLetter");
    QCOMPARE(letter->text(), QString("A"));
    // The letter starts out selected, so the first typed key replaces it.
    QCOMPARE(letter->selectedText(), QString("A"));
    // Quit is now the cancel button, so Esc presses Quit and asks its question.
    QCOMPARE(w.form->CancelButton(), w.button("cmdQuit"));
    for (const char* name : {"lblRec", "lblLetterPrompt", "lblFloppyErase", "lblSendOption"})
        QVERIFY2(w.label(name)->isVisible(), name);
    QVERIFY(!w.label("lblCopyMsg")->isVisible());
    QCOMPARE(w.button("cmdCopy")->text(), QString("&Copy"));
    QCOMPARE(w.button("cmdQuit")->text(), QString("&Quit"));
    QVERIFY(w.button("cmdCopy")->font().bold());

    // Esc and File Exit now ask the floppy panel's question.
    MessageBox::queueAnswer(MessageBox::vbNo);
    w.escape();
    MessageBox::queueAnswer(MessageBox::vbNo);
    w.action("mnu_exit")->trigger();
    // The floppy panel's question is the quit question with a second line joined by CR.
    const QString question = kQuitQuestion + QChar(13) + "A floppy has not been created.";
    QCOMPARE(QuestionsAsked(question), 2);
    QVERIFY(w.open());
}

void TestWizard::tooLargePackage()
{
    TestEnv env;
    FixClockOnPackagingDay();
    // 9000 candidates make a package larger than 1,400,000 bytes, which the next check confirms.
    SiteFixture site(env, SiteFixture::smallSite(9000, 0, 0));
    Wizard w;
    w.button("cmdBegin")->click();
    QVERIFY(QFileInfo(site.repository() + "/December052026a.mdb").size() > 1400000);
    QCOMPARE(w.label("lblMsg")->text(),
             QString("Package was created, but too large to fit on a floppy.You must send the "
                     "thile file by some other means."));
    QCOMPARE(Ole(w.label("lblMsg")), 0x0000C0u);
    QVERIFY(w.label("lblMsg")->isVisible());
    QCOMPARE(w.button("cmdCancelOK")->text(), QString("&Exit"));
    QCOMPARE(Sql::Count(site.localDb(), "tblTransactionLog"), 1);
    // After a package that is too large, Esc closes at once without asking, as the empty history
    // shows.
    w.escape();
    QVERIFY(!w.open());
    QVERIFY(MessageBox::history().isEmpty());
}

void TestWizard::driveLetterKeys_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    // Only A and B are accepted, and a lower-case letter is turned into upper case. Any other key
    // leaves A in place, while a blank and a backspace go through.
    QTest::newRow("c") << "c"
                       << "A";
    QTest::newRow("1") << "1"
                       << "A";
    QTest::newRow("colon") << ":"
                           << "A";
    QTest::newRow("b becomes B") << "b"
                                 << "B";
    QTest::newRow("B") << "B"
                       << "B";
    QTest::newRow("a") << "a"
                       << "A";
    QTest::newRow("blank") << " "
                           << " ";
    QTest::newRow("backspace") << "\b"
                               << "";
}

void TestWizard::driveLetterKeys()
{
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    TestEnv env;
    FixClockOnPackagingDay();
    SiteFixture site(env);
    Wizard w;
    ReachFloppyPanel(w);
    auto* letter = w.get<QLineEdit>("txtDriveLetter");
    letter->setFocus();
    // The letter is selected, so a typed key replaces it rather than being appended.
    letter->setSelection(0, 1);
    // Placing the cursor after the letter clears the selection, so Backspace deletes the letter
    // and leaves the box empty.
    if (typed == "\b") {
        letter->setCursorPosition(1);
        QTest::keyClick(letter, Qt::Key_Backspace);
    } else {
        QTest::keyClicks(letter, typed);
    }
    QCOMPARE(letter->text(), expected);
}

void TestWizard::quitAsksUnlessDone_data()
{
    QTest::addColumn<QString>("before"); // what happened on the floppy panel before Quit
    QTest::addColumn<bool>("asks");
    QTest::newRow("before any copy") << "" << true;
    QTest::newRow("after a floppy error") << "no drive" << true;
    QTest::newRow("after a copy") << "copied" << false;
}

void TestWizard::quitAsksUnlessDone()
{
    QFETCH(QString, before);
    QFETCH(bool, asks);
    TestEnv env;
    FixClockOnPackagingDay();
    SiteFixture site(env);
    // B is tied to a directory that is never created, so a copy to B fails with a floppy drive
    // error.
    SettingsStore::SaveSetting("QTM Assistant", "Drives", "B", env.path("no-drive-b"));
    Wizard w;
    ReachFloppyPanel(w);
    if (before == "no drive") {
        w.get<QLineEdit>("txtDriveLetter")->setText("B");
        w.button("cmdCopy")->click();
        QCOMPARE(w.label("lblCopyMsg")->text(), QString("Floppy Drive Error ..."));
        QCOMPARE(w.form->CurrentStep(), frmMain::Step::CopyPanel);
    }
    if (before == "copied") {
        // A is tied to a directory that exists, so the copy succeeds and the Quit button reads
        // Exit.
        SettingsStore::SaveSetting("QTM Assistant", "Drives", "A", env.path("floppy-a"));
        QDir().mkpath(env.path("floppy-a"));
        w.button("cmdCopy")->click();
        QCOMPARE(w.form->CurrentStep(), frmMain::Step::Copied);
        QCOMPARE(w.button("cmdQuit")->text(), QString("&Exit"));
    }
    // The history is cleared so that only a question from Quit itself is counted.
    MessageBox::clearHistory();
    // Yes is queued only when a question is expected; in every row, Quit must close the window.
    if (asks)
        MessageBox::queueAnswer(MessageBox::vbYes);
    w.button("cmdQuit")->click();
    QVERIFY(!w.open());
    QCOMPARE(MessageBox::history().size(), asks ? 1 : 0);
}

void TestWizard::copyPanelCloseAsksAndReleasesHelpOnce()
{
    TestEnv env;
    FixClockOnPackagingDay();
    SiteFixture site(env);
    Wizard w;
    ReachFloppyPanel(w);
    const QString question = kQuitQuestion + QChar(13) + "A floppy has not been created.";

    // Esc from the drive-letter box presses Quit.
    auto* letter = w.get<QLineEdit>("txtDriveLetter");
    letter->setFocus();
    MessageBox::queueAnswer(MessageBox::vbNo);
    // Esc inside the line edit still reaches Quit and asks the floppy panel's question.
    QTest::keyClick(letter, Qt::Key_Escape);
    QCOMPARE(QuestionsAsked(question), 1);

    // The title bar asks the same; No keeps the window and help.
    MessageBox::queueAnswer(MessageBox::vbNo);
    w.form->close();
    QVERIFY(w.open());
    QCOMPARE(QuestionsAsked(question), 2);
    QCOMPARE(w.form->help().QuitRequests(), 0);
    MessageBox::queueAnswer(MessageBox::vbYes);
    w.form->close();
    QVERIFY(!w.open());
    QCOMPARE(w.form->help().QuitRequests(), 1);
}

void TestWizard::pasteDoesNotReachTheDriveLetter()
{
    TestEnv env;
    FixClockOnPackagingDay();
    SiteFixture site(env);
    Wizard w;
    ReachFloppyPanel(w);
    auto* letter = w.get<QLineEdit>("txtDriveLetter");
    // The clipboard holds a letter the box rejects, and Ctrl+V must not bring it in. The context
    // menu is off, so there is no menu to paste from.
    QGuiApplication::clipboard()->setText("c");
    letter->setFocus();
    letter->selectAll();
    QTest::keyClick(letter, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(letter->text(), QString("A"));
    QCOMPARE(letter->contextMenuPolicy(), Qt::NoContextMenu);
}

void TestWizard::driveLetterTakesNoOtherText_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // U+1F600, a surrogate pair
    const QString gothic = QString::fromUtf8("\xF0\x90\x8C\xB0"); // U+10330
    QTest::newRow("key typing an emoji") << "key" << emoji << "A";
    QTest::newRow("key typing a letter beyond the BMP") << "key" << gothic << "A";
    QTest::newRow("key typing two letters at once") << "key"
                                                    << "bb"
                                                    << "A";
    QTest::newRow("input method: emoji") << "im" << emoji << "A";
    QTest::newRow("input method: c") << "im"
                                     << "c"
                                     << "A";
    QTest::newRow("input method: b") << "im"
                                     << "b"
                                     << "B";
    QTest::newRow("paste: emoji") << "paste" << emoji << "A";
    QTest::newRow("paste: c") << "paste"
                              << "c"
                              << "A";
    // Only the first letter of a pasted text is kept: "bA" becomes "B".
    QTest::newRow("paste: bA, cut to one letter") << "paste"
                                                  << "bA"
                                                  << "B";
    QTest::newRow("paste: b") << "paste"
                              << "b"
                              << "B";
    // A lone high surrogate is inserted directly, to check that half a character is not stored.
    QTest::newRow("insert: a lone high surrogate") << "insert" << QString(QChar(0xD83D)) << "A";
}

void TestWizard::driveLetterTakesNoOtherText()
{
    QFETCH(QString, how);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    TestEnv env;
    FixClockOnPackagingDay();
    SiteFixture site(env);
    Wizard w;
    ReachFloppyPanel(w);
    auto* letter = w.get<QLineEdit>("txtDriveLetter");
    letter->setFocus();
    letter->selectAll();
    if (how == "key") {
        // Key_unknown carries only text, so the box must judge the event by its text and not by
        // its key code.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QCoreApplication::sendEvent(letter, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
        QCoreApplication::sendEvent(letter, &release);
    } else if (how == "im") {
        // An input method commit bypasses key events altogether, so the box must filter it
        // separately.
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(letter, &commit);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier);
        QCoreApplication::sendEvent(letter, &release);
    } else if (how == "paste") {
        QGuiApplication::clipboard()->setText(text);
        letter->paste(); // as the selection's middle click pastes, past the key filter
    } else {
        letter->insert(text);
    }
    QCOMPARE(letter->text(), expected);
    // Whatever it holds is a drive letter, or nothing: never half a character.
    for (QChar c : letter->text())
        QVERIFY(!c.isSurrogate());
}

void TestWizard::transactionLogFailure()
{
    // A log table that refuses the row (a column the wizard does not fill
    // that may not be empty): the transaction-log message, no log row, and
    // the package stays in the archive, complete.
    TestEnv env;
    FixClockOnPackagingDay();
    SiteFixture site(env, SiteFixture::smallSite(3, 2, 1));
    // The new log table requires signed_by, which the wizard does not fill, so writing the log row
    // fails.
    Sql::Exec(site.localDb(),
              "DROP TABLE tblTransactionLog; "
              "CREATE TABLE tblTransactionLog (tr_id INTEGER PRIMARY KEY AUTOINCREMENT, "
              "date_replication DATETIME, cand_id_end INTEGER, test_id_end INTEGER, "
              "qtm_id_end INTEGER, remarks TEXT DEFAULT '', signed_by TEXT NOT NULL)");
    Wizard w;
    // The start must reach Ready first, so the failure comes from Begin itself.
    QCOMPARE(w.form->CurrentStep(), frmMain::Step::Ready);
    // The handler itself, not a click: the fatal end is thrown in the tests,
    // and it must not unwind through Qt's own frames.
    QVERIFY(EndsProcess([&] { w.form->cmdBegin_Click(); }));
    QCOMPARE(MessageBox::history().size(), 1);
    QCOMPARE(LastMessage(), QString("error writing to transaction log. Please contact the program "
                                    "vendor. Do not send package to ZVK. Click OK to abort the "
                                    "application."));
    QCOMPARE(MessageBox::history().first().style, MessageBox::vbExclamation);
    QCOMPARE(Sql::Count(site.localDb(), "tblTransactionLog"), 0);
    // The failure came after the package was written, so the package still holds all three
    // candidates.
    QCOMPARE(Sql::Count(site.repository() + "/December052026a.mdb", "tblCandidate"), 3);
}

void TestWizard::allSetsEmptyAtBegin()
{
    // Nothing new: the copy still makes its (empty) package, leaves the bar's
    // range alone and counts 0, so that no log row follows.
    TestEnv env;
    FixClockOnPackagingDay();
    SiteMaker::Options options = SiteFixture::smallSite(3, 2, 1);
    options.logRows.append({QDateTime(QDate(2026, 12, 1), QTime(8, 0)), 3, 2, 1});
    SiteFixture site(env, options);
    // The start and the copy run on a bare mdlGlobal and a FakeProgressView instead of the window,
    // so the calls made on the bar can be inspected.
    mdlGlobal state;
    QVERIFY(!StartWizard(state));
    FakeProgressView progress;
    QCOMPARE(mdlDatabase::CopyNewRecords(state, progress), 0);
    // No range is set, the bar keeps 0 to 100, and no update is made.
    QVERIFY(!progress.maxSet);
    QCOMPARE(progress.max, 100);
    QCOMPARE(progress.min, 0);
    QCOMPARE(progress.updates, 0);
    QCOMPARE(Sql::Count(site.repository() + "/December052026a.mdb", "tblCandidate"), 0);
    // The single log row is the one set up in options; no new row follows an empty copy.
    QCOMPARE(Sql::Count(site.localDb(), "tblTransactionLog"), 1);
}

void TestWizard::floppySizeBoundary_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("fits");
    // 1,400,000 bytes is the largest package that fits; one byte more is too large.
    QTest::newRow("1,400,000 bytes fit") << qint64(1400000) << true;
    QTest::newRow("1,400,001 bytes do not") << qint64(1400001) << false;
}

void TestWizard::floppySizeBoundary()
{
    QFETCH(qint64, size);
    QFETCH(bool, fits);
    TestEnv env;
    FixClockOnPackagingDay();
    SiteFixture site(env, SiteFixture::smallSite(1, 0, 0));
    Wizard w;
    QCOMPARE(w.form->CurrentStep(), frmMain::Step::Ready);
    // The template is grown after loading and before Begin, so the package comes out at exactly
    // this size.
    site.growTemplate(size);

    w.button("cmdBegin")->click();
    const QString package = site.repository() + "/December052026a.mdb";
    // The package keeps the exact size and still holds its one candidate.
    QCOMPARE(QFileInfo(package).size(), size);
    QCOMPARE(Sql::Count(package, "tblCandidate"), 1);
    QCOMPARE(w.form->CurrentStep(), fits ? frmMain::Step::PackageCreated : frmMain::Step::TooLarge);
    QCOMPARE(w.label("lblPackageCreated")->isVisible(), fits);
    QCOMPARE(w.label("lblMsg")->isVisible(), !fits);
}

void TestWizard::copyEarlierPackageItem_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("start-up problem") << "start-up problem" << false;
    QTest::newRow("nothing to package") << "nothing to package" << true;
    QTest::newRow("ready") << "ready" << true;
    QTest::newRow("during the run") << "during the run" << false;
    QTest::newRow("package created") << "package created" << true;
    QTest::newRow("too large") << "too large" << true;
    QTest::newRow("floppy panel") << "floppy panel" << true;
    QTest::newRow("during the floppy copy") << "during the floppy copy" << false;
    QTest::newRow("after a floppy error") << "after a floppy error" << true;
    QTest::newRow("copied") << "copied" << true;
}

void TestWizard::copyEarlierPackageItem()
{
    QFETCH(QString, state);
    QFETCH(bool, enabled);
    TestEnv env;
    FixClockOnPackagingDay();
    // The too-large state uses 9000 candidates, as tooLargePackage does, to pass the floppy limit.
    SiteMaker::Options options = SiteFixture::smallSite(state == "too large" ? 9000 : 3, 2, 1);
    if (state == "nothing to package")
        options.logRows.append({QDateTime(QDate(2026, 12, 1), QTime(8, 0)), 3, 2, 1});
    SiteFixture site(env, options);
    // Removing dbLocal.mdb produces a start-up problem.
    if (state == "start-up problem")
        QVERIFY(QFile::remove(site.localDb()));
    // A is tied to a directory that exists and B to one that does not, so a copy to A succeeds and
    // a copy to B fails.
    QDir().mkpath(env.path("floppy-a"));
    SettingsStore::SaveSetting("QTM Assistant", "Drives", "A", env.path("floppy-a"));
    SettingsStore::SaveSetting("QTM Assistant", "Drives", "B", env.path("no-drive-b"));
    Wizard w;
    QAction* item = w.action("mnu_copy_earlier");
    QCOMPARE(item->text(), QString("&Copy an Earlier Package..."));

    // The item sits above Exit, with a separator between them.
    const QList<QAction*> file = w.get<QMenu>("mnu_file")->actions();
    // The File menu holds exactly three entries.
    QCOMPARE(file.size(), 3);
    QCOMPARE(file[0], item);
    QVERIFY(file[1]->isSeparator());
    QCOMPARE(file[2], w.action("mnu_exit"));

    // A state in the middle of a run is seen from its first yield.
    bool seen = true;
    const auto whileRunning = [&] {
        // A zero-delay timer fires at the first time the run yields, so it reads the item's state
        // mid-run.
        QTimer::singleShot(0, w.form.get(), [&] { seen = item->isEnabled(); });
    };
    if (state == "during the run")
        whileRunning();
    // Every state past Ready is reached by pressing Begin first.
    if (state != "start-up problem" && state != "nothing to package" && state != "ready")
        w.button("cmdBegin")->click();
    if (state == "during the run") {
        QCOMPARE(seen, enabled);
        // For this row only the mid-run value counts; the state after the run is not checked.
        return;
    }
    if (state == "too large")
        QCOMPARE(w.form->CurrentStep(), frmMain::Step::TooLarge);
    const QStringList onThePanel = {"floppy panel", "during the floppy copy",
                                    "after a floppy error", "copied"};
    // States on the floppy panel press OK to get there.
    if (onThePanel.contains(state))
        w.button("cmdCancelOK")->click();
    if (state == "during the floppy copy") {
        whileRunning();
        w.button("cmdCopy")->click();
        QCOMPARE(seen, enabled);
        return;
    }
    if (state == "after a floppy error" || state == "copied") {
        // A copied package uses A, which exists; the floppy error comes from B, which does not.
        w.get<QLineEdit>("txtDriveLetter")->setText(state == "copied" ? "A" : "B");
        w.button("cmdCopy")->click();
    }
    QCOMPARE(item->isEnabled(), enabled);
}

void TestWizard::earlierPackagesWindowLeavesTheWizardAsItWas_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("ready") << "ready";
    QTest::newRow("package created") << "package created";
    QTest::newRow("floppy panel") << "floppy panel";
}

void TestWizard::earlierPackagesWindowLeavesTheWizardAsItWas()
{
    QFETCH(QString, state);
    TestEnv env;
    FixClockOnPackagingDay();
    SiteFixture site(env);
    Wizard w;
    if (state != "ready")
        w.button("cmdBegin")->click();
    if (state == "floppy panel") {
        w.button("cmdCancelOK")->click();
        w.get<QLineEdit>("txtDriveLetter")->setText("B");
    }
    const frmMain::Step step = w.form->CurrentStep();
    const bool exitEnabled = w.action("mnu_exit")->isEnabled();
    QStringList shown;
    for (QWidget* control : w.form->findChildren<QWidget*>())
        if (control->isVisible())
            shown << control->objectName();

    // The window lists what the archive holds and goes with Esc.
    QString listed;
    // Triggering the item opens the window modally and does not return until it closes, so this
    // timer runs inside that window's event loop.
    QTimer::singleShot(0, w.form.get(), [&] {
        QWidget* earlier = QApplication::activeModalWidget();
        QVERIFY(earlier);
        QCOMPARE(earlier->objectName(), QString("frmEarlierPackages"));
        // Listed and read once it shows.
        auto* form = qobject_cast<frmEarlierPackages*>(earlier);
        QVERIFY(form);
        // The list is read only after the window has finished reading the packages.
        QTRY_VERIFY_WITH_TIMEOUT(!form->Filling(), 30000);
        auto* list = earlier->findChild<QTreeWidget*>("lstPackages");
        // "(none)" stands for an empty list.
        listed = list->topLevelItemCount() ? list->topLevelItem(0)->text(0) : "(none)";
        QTest::keyClick(earlier, Qt::Key_Escape);
    });
    w.action("mnu_copy_earlier")->trigger();
    // In Ready no package has been built yet, so the archive is empty; the other states hold the
    // one package Begin made.
    QCOMPARE(listed, state == "ready" ? QString("(none)") : QString("December052026a.mdb"));

    QVERIFY(w.open());
    QCOMPARE(w.form->CurrentStep(), step);
    QCOMPARE(w.action("mnu_exit")->isEnabled(), exitEnabled);
    QStringList after;
    for (QWidget* control : w.form->findChildren<QWidget*>())
        if (control->isVisible())
            after << control->objectName();
    // The same controls are visible as before the window opened, so opening and closing it changed
    // nothing on the wizard.
    QCOMPARE(after, shown);
    QVERIFY(MessageBox::history().isEmpty());
    if (state == "ready")
        QVERIFY(w.button("cmdBegin")->isEnabled());
    if (state == "floppy panel")
        QCOMPARE(w.get<QLineEdit>("txtDriveLetter")->text(), QString("B"));
}

QTEST_MAIN(TestWizard)
#include "tst_wizard.moc"
