/*
 * Tests how mdlHelp finds its help file and manages a single HelpViewer for an owner widget.
 * SetHelpFile records the owner and builds the path. ShowHelpContents creates the viewer as a
 * separate window parented to the owner, or reuses it, and each time reloads the file from its
 * top. QuitHelp hides the viewer and defers its deletion. The helpers write a scrollable HTML page
 * into a scratch TestEnv directory, and DeletePending runs deferred deletions so a QPointer to the
 * viewer can be seen to go null.
 */
#include "FormSupport.h"
#include "TestSupport.h"

#include "ui/HelpViewer.h"
#include "ui/mdlHelp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QScrollBar>
#include <QTextBrowser>
#include <QWidget>
#include <QtTest>

namespace {

// The file is truncated before writing, so rewriting a page, as showsTheContentsPage does, leaves
// only the new text; the text is stored as UTF-8.
void WriteFile(const QString& path, const QString& text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// A help file long enough to scroll, with a title and a first heading.
QString HelpPage(const QString& heading)
{
    // The title becomes the viewer's window title, and the 200 paragraphs make the page taller
    // than the viewer, so scrolling to the "end" anchor moves the scroll bar off 0.
    QString page = QStringLiteral("<html><head><title>Fixture Help</title></head><body><h1>%1</h1>")
                       .arg(heading);
    for (int i = 0; i < 200; ++i)
        page += QStringLiteral("<p>Paragraph %1</p>").arg(i);
    return page + QStringLiteral("<p><a name=\"end\"></a>The end</p></body></html>");
}

void DeletePending()
{
    // Delivers every pending DeferredDelete event now, so objects given to deleteLater are
    // destroyed without an event loop, and a QPointer to them reads null afterwards.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestHelp : public QObject
{
    Q_OBJECT
private slots:
    // Running it after each test keeps a viewer that is waiting for deletion from outliving the
    // test that made it.
    void cleanup() { DeletePending(); }

    void helpFilePath_data();
    void helpFilePath();
    void setHelpFileKeepsOwnerAndPath();
    void openedTwiceThenQuitOnce();
    void quitWithoutHelpIsHarmless();
    void showsTheContentsPage();
    void missingFileIsExplained();
    void goesAwayWithItsOwner();
    void escClosesAndTheTextHasAName();
};

void TestHelp::helpFilePath_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected");
    // HelpFilePath adds "/" before "ZVKDb.hlp" only when the folder does not already end in one,
    // so "/" gives "/ZVKDb.hlp", not "//ZVKDb.hlp".
    QTest::newRow("no trailing separator") << "/opt/qtm"
                                           << "/opt/qtm/ZVKDb.hlp";
    QTest::newRow("root folder") << "/"
                                 << "/ZVKDb.hlp";
    QTest::newRow("trailing separator") << "/opt/qtm/"
                                        << "/opt/qtm/ZVKDb.hlp";
    // Trimmed blanks only decide the separator; the folder is kept as given.
    QTest::newRow("separator then blank") << "/opt/qtm/ "
                                          << "/opt/qtm/ ZVKDb.hlp";
    // " " trims to an empty folder, which ends in no separator, so one is added after the kept
    // blank: " /ZVKDb.hlp".
    QTest::newRow("blank folder") << " "
                                  << " /ZVKDb.hlp";
}

void TestHelp::helpFilePath()
{
    QFETCH(QString, folder);
    QFETCH(QString, expected);
    QCOMPARE(mdlHelp::HelpFilePath(folder), expected);
}

void TestHelp::setHelpFileKeepsOwnerAndPath()
{
    mdlHelp help;
    QWidget owner;
    help.SetHelpFile(&owner);
    QCOMPARE(help.Owner(), &owner);
    // With no folder given, the file is looked for next to the running program.
    QCOMPARE(help.HelpFile(), QCoreApplication::applicationDirPath() + "/ZVKDb.hlp");

    help.SetHelpFile(&owner, "/srv/program");
    QCOMPARE(help.HelpFile(), QString("/srv/program/ZVKDb.hlp"));
    QVERIFY(help.Viewer() == nullptr); // setting the file opens nothing
}

void TestHelp::openedTwiceThenQuitOnce()
{
    mdlHelp help;
    TestEnv env;
    WriteFile(env.path("ZVKDb.hlp"), HelpPage("Welcome"));
    QWidget owner;
    help.SetHelpFile(&owner, env.root());

    help.ShowHelpContents();
    QPointer<HelpViewer> first = help.Viewer();
    QVERIFY(first);
    first->hide(); // the operator closed the help window
    help.ShowHelpContents();

    // The second request reuses the hidden viewer instead of making another one. There is still
    // one HelpViewer child of the owner, shown as its own window, with both shows and both
    // requests counted.
    QCOMPARE(help.Viewer(), first.data());
    QCOMPARE(owner.findChildren<HelpViewer*>().size(), 1);
    QCOMPARE(first->parentWidget(), &owner);
    QVERIFY(first->isWindow());
    QVERIFY(first->isVisible());
    QCOMPARE(first->TimesShown(), 2);
    QCOMPARE(help.ContentsRequests(), 2);

    help.QuitHelp();
    QCOMPARE(help.QuitRequests(), 1);
    // QuitHelp drops and hides the viewer at once, but the viewer is destroyed only when deferred
    // deletions run, so first stays valid until DeletePending.
    QVERIFY(help.Viewer() == nullptr);
    QVERIFY(!first->isVisible());
    DeletePending();
    QVERIFY(first.isNull());
    QVERIFY(owner.findChildren<HelpViewer*>().isEmpty());
}

void TestHelp::quitWithoutHelpIsHarmless()
{
    mdlHelp help;
    QWidget owner;
    help.SetHelpFile(&owner, "/nowhere");
    help.QuitHelp();
    DeletePending();
    QCOMPARE(help.QuitRequests(), 1);
    QCOMPARE(help.ContentsRequests(), 0);
    QVERIFY(help.Viewer() == nullptr);
    QVERIFY(owner.findChildren<HelpViewer*>().isEmpty());

    // Help still opens afterwards.
    help.ShowHelpContents();
    // "/nowhere" holds no help file; the viewer still opens and shows the not-found text that
    // missingFileIsExplained checks.
    QVERIFY(help.Viewer() != nullptr);
}

void TestHelp::showsTheContentsPage()
{
    mdlHelp help;
    TestEnv env;
    const QString file = env.path("ZVKDb.hlp");
    WriteFile(file, HelpPage("Welcome to the wizard"));
    QWidget owner;
    help.SetHelpFile(&owner, env.root());

    help.ShowHelpContents();
    HelpViewer* viewer = help.Viewer();
    QVERIFY(viewer->FileFound());
    QCOMPARE(viewer->windowTitle(), QString("Fixture Help"));
    QVERIFY(viewer->Browser()->toPlainText().startsWith("Welcome to the wizard"));

    // After reading further down, the next request starts at the contents
    // again, and shows the file as it is now.
    viewer->Browser()->scrollToAnchor("end");
    QVERIFY(viewer->Browser()->verticalScrollBar()->value() > 0);
    WriteFile(file, HelpPage("Revised contents"));
    help.ShowHelpContents();
    // Each request reloads the file and scrolls back to the top, so both the scroll position and
    // the changed heading are checked.
    QCOMPARE(viewer->Browser()->verticalScrollBar()->value(), 0);
    QVERIFY(viewer->Browser()->toPlainText().startsWith("Revised contents"));
}

void TestHelp::missingFileIsExplained()
{
    mdlHelp help;
    TestEnv env;
    QWidget owner;
    help.SetHelpFile(&owner, env.path("gone"));
    help.ShowHelpContents();

    HelpViewer* viewer = help.Viewer();
    QVERIFY(viewer->isVisible());
    QVERIFY(!viewer->FileFound());
    const QString text = viewer->Browser()->toPlainText();
    // The message names the full path built by HelpFilePath; QVERIFY2 prints the viewer's text
    // when it does not.
    QVERIFY2(text.contains("not found at " + env.path("gone") + "/ZVKDb.hlp"), qPrintable(text));

    // Once the file is there, the same window shows it.
    QDir().mkpath(env.path("gone"));
    WriteFile(env.path("gone/ZVKDb.hlp"), HelpPage("Now present"));
    help.ShowHelpContents();
    QCOMPARE(help.Viewer(), viewer);
    QVERIFY(viewer->Browser()->toPlainText().startsWith("Now present"));
}

void TestHelp::goesAwayWithItsOwner()
{
    mdlHelp help;
    auto* owner = new QWidget;
    help.SetHelpFile(owner, "/nowhere");
    help.ShowHelpContents();
    QPointer<HelpViewer> viewer = help.Viewer();
    QVERIFY(viewer);
    // Deleting the owner deletes its child viewer at once through Qt's parent ownership, and
    // Viewer() must then report null rather than a stale pointer.
    delete owner;
    QVERIFY(viewer.isNull());
    QVERIFY(help.Viewer() == nullptr);
    help.QuitHelp(); // the close guard's request after the window went away
    QCOMPARE(help.QuitRequests(), 1);
}

void TestHelp::escClosesAndTheTextHasAName()
{
    mdlHelp help;
    TestEnv env;
    WriteFile(env.path("ZVKDb.hlp"), HelpPage("Welcome to the wizard"));
    QWidget owner;
    help.SetHelpFile(&owner, env.root());
    help.ShowHelpContents();
    HelpViewer* viewer = help.Viewer();
    QCOMPARE(UnnamedControls(viewer), QStringList());
    QVERIFY(!viewer->Browser()->accessibleName().isEmpty());

    // The test waits until the window is active and gives the browser focus before the Escape
    // click, so the key reaches the browser.
    QVERIFY(QTest::qWaitForWindowActive(viewer));
    viewer->Browser()->setFocus();
    QTest::keyClick(viewer->Browser(), Qt::Key_Escape);
    QVERIFY(!viewer->isVisible());

    // The next request shows it again, on its contents page.
    help.ShowHelpContents();
    QCOMPARE(help.Viewer(), viewer);
    QVERIFY(viewer->isVisible());
    QVERIFY(viewer->Browser()->toPlainText().startsWith("Welcome to the wizard"));
}

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
