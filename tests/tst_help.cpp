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

void WriteFile(const QString& path, const QString& text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// A help file long enough to scroll, with a title and a first heading.
QString HelpPage(const QString& heading)
{
    QString page = QStringLiteral("<html><head><title>Fixture Help</title></head><body><h1>%1</h1>")
                       .arg(heading);
    for (int i = 0; i < 200; ++i)
        page += QStringLiteral("<p>Paragraph %1</p>").arg(i);
    return page + QStringLiteral("<p><a name=\"end\"></a>The end</p></body></html>");
}

void DeletePending()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestHelp : public QObject
{
    Q_OBJECT
private slots:
    void init() { mdlHelp::Reset(); }
    void cleanup()
    {
        mdlHelp::Reset();
        DeletePending();
    }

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
    QTest::newRow("no trailing separator") << "/opt/qtm"
                                           << "/opt/qtm/ZVKDb.hlp";
    QTest::newRow("root folder") << "/"
                                 << "/ZVKDb.hlp";
    QTest::newRow("trailing separator") << "/opt/qtm/"
                                        << "/opt/qtm/ZVKDb.hlp";
    // Trimmed blanks only decide the separator; the folder is kept as given.
    QTest::newRow("separator then blank") << "/opt/qtm/ "
                                          << "/opt/qtm/ ZVKDb.hlp";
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
    QWidget owner;
    mdlHelp::SetHelpFile(&owner);
    QCOMPARE(mdlHelp::Owner(), &owner);
    QCOMPARE(mdlHelp::HelpFile(), QCoreApplication::applicationDirPath() + "/ZVKDb.hlp");

    mdlHelp::SetHelpFile(&owner, "/srv/program");
    QCOMPARE(mdlHelp::HelpFile(), QString("/srv/program/ZVKDb.hlp"));
    QVERIFY(mdlHelp::Viewer() == nullptr); // setting the file opens nothing
}

void TestHelp::openedTwiceThenQuitOnce()
{
    TestEnv env;
    WriteFile(env.path("ZVKDb.hlp"), HelpPage("Welcome"));
    QWidget owner;
    mdlHelp::SetHelpFile(&owner, env.root());

    mdlHelp::ShowHelpContents();
    QPointer<HelpViewer> first = mdlHelp::Viewer();
    QVERIFY(first);
    first->hide(); // the operator closed the help window
    mdlHelp::ShowHelpContents();

    QCOMPARE(mdlHelp::Viewer(), first.data());
    QCOMPARE(owner.findChildren<HelpViewer*>().size(), 1);
    QCOMPARE(first->parentWidget(), &owner);
    QVERIFY(first->isWindow());
    QVERIFY(first->isVisible());
    QCOMPARE(first->TimesShown(), 2);
    QCOMPARE(mdlHelp::ContentsRequests(), 2);

    mdlHelp::QuitHelp();
    QCOMPARE(mdlHelp::QuitRequests(), 1);
    QVERIFY(mdlHelp::Viewer() == nullptr);
    QVERIFY(!first->isVisible());
    DeletePending();
    QVERIFY(first.isNull());
    QVERIFY(owner.findChildren<HelpViewer*>().isEmpty());
}

void TestHelp::quitWithoutHelpIsHarmless()
{
    QWidget owner;
    mdlHelp::SetHelpFile(&owner, "/nowhere");
    mdlHelp::QuitHelp();
    DeletePending();
    QCOMPARE(mdlHelp::QuitRequests(), 1);
    QCOMPARE(mdlHelp::ContentsRequests(), 0);
    QVERIFY(mdlHelp::Viewer() == nullptr);
    QVERIFY(owner.findChildren<HelpViewer*>().isEmpty());

    // Help still opens afterwards.
    mdlHelp::ShowHelpContents();
    QVERIFY(mdlHelp::Viewer() != nullptr);
}

void TestHelp::showsTheContentsPage()
{
    TestEnv env;
    const QString file = env.path("ZVKDb.hlp");
    WriteFile(file, HelpPage("Welcome to the wizard"));
    QWidget owner;
    mdlHelp::SetHelpFile(&owner, env.root());

    mdlHelp::ShowHelpContents();
    HelpViewer* viewer = mdlHelp::Viewer();
    QVERIFY(viewer->FileFound());
    QCOMPARE(viewer->windowTitle(), QString("Fixture Help"));
    QVERIFY(viewer->Browser()->toPlainText().startsWith("Welcome to the wizard"));

    // After reading further down, the next request starts at the contents
    // again, and shows the file as it is now.
    viewer->Browser()->scrollToAnchor("end");
    QVERIFY(viewer->Browser()->verticalScrollBar()->value() > 0);
    WriteFile(file, HelpPage("Revised contents"));
    mdlHelp::ShowHelpContents();
    QCOMPARE(viewer->Browser()->verticalScrollBar()->value(), 0);
    QVERIFY(viewer->Browser()->toPlainText().startsWith("Revised contents"));
}

void TestHelp::missingFileIsExplained()
{
    TestEnv env;
    QWidget owner;
    mdlHelp::SetHelpFile(&owner, env.path("gone"));
    mdlHelp::ShowHelpContents();

    HelpViewer* viewer = mdlHelp::Viewer();
    QVERIFY(viewer->isVisible());
    QVERIFY(!viewer->FileFound());
    const QString text = viewer->Browser()->toPlainText();
    QVERIFY2(text.contains("not found at " + env.path("gone") + "/ZVKDb.hlp"), qPrintable(text));

    // Once the file is there, the same window shows it.
    QDir().mkpath(env.path("gone"));
    WriteFile(env.path("gone/ZVKDb.hlp"), HelpPage("Now present"));
    mdlHelp::ShowHelpContents();
    QCOMPARE(mdlHelp::Viewer(), viewer);
    QVERIFY(viewer->Browser()->toPlainText().startsWith("Now present"));
}

void TestHelp::goesAwayWithItsOwner()
{
    auto* owner = new QWidget;
    mdlHelp::SetHelpFile(owner, "/nowhere");
    mdlHelp::ShowHelpContents();
    QPointer<HelpViewer> viewer = mdlHelp::Viewer();
    QVERIFY(viewer);
    delete owner;
    QVERIFY(viewer.isNull());
    QVERIFY(mdlHelp::Viewer() == nullptr);
    mdlHelp::QuitHelp(); // the close guard's request after the window went away
    QCOMPARE(mdlHelp::QuitRequests(), 1);
}

void TestHelp::escClosesAndTheTextHasAName()
{
    TestEnv env;
    WriteFile(env.path("ZVKDb.hlp"), HelpPage("Welcome to the wizard"));
    QWidget owner;
    mdlHelp::SetHelpFile(&owner, env.root());
    mdlHelp::ShowHelpContents();
    HelpViewer* viewer = mdlHelp::Viewer();
    QCOMPARE(UnnamedControls(viewer), QStringList());
    QVERIFY(!viewer->Browser()->accessibleName().isEmpty());

    QVERIFY(QTest::qWaitForWindowActive(viewer));
    viewer->Browser()->setFocus();
    QTest::keyClick(viewer->Browser(), Qt::Key_Escape);
    QVERIFY(!viewer->isVisible());

    // The next request shows it again, on its contents page.
    mdlHelp::ShowHelpContents();
    QCOMPARE(mdlHelp::Viewer(), viewer);
    QVERIFY(viewer->isVisible());
    QVERIFY(viewer->Browser()->toPlainText().startsWith("Welcome to the wizard"));
}

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
