// The operator's language: ctest runs this test under a German desktop
// (LANGUAGE=de_DE:de, LANG and LC_ALL de_DE.UTF-8), with the program's
// catalogue from the build tree and Qt's own from the system.
#include "SiteFixture.h"
#include "TestSupport.h"
#include "WizardRun.h"

#include "platform/Drives.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"
#include "runtime/AppError.h"
#include "ui/Translations.h"
#include "ui/WidgetMessageBox.h"
#include "ui/frmMain.h"
#include "ui/mdlHelp.h"
#include "wizard/ReportError.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {
// Character 13, the line break the program's message texts use.
const QChar CR(13);

// The program's catalogues are looked up in the translations directory under QTM_TEST_BINARY_DIR.
QStringList BuildTreeCatalogues()
{
    return {qEnvironmentVariable("QTM_TEST_BINARY_DIR") + QStringLiteral("/translations")};
}

// A wizard on a small site, loaded and shown, with drive A standing for a
// directory of the test and drive B for none.
struct Wizard
{
    // Declared first, so env is destroyed last, after the form and the site that use its paths.
    TestEnv env;
    std::unique_ptr<SiteFixture> site;
    std::unique_ptr<frmMain> form;

    Wizard()
    {
        // The clock is fixed before the site is made and the form is loaded.
        FixClockOnPackagingDay();
        site = std::make_unique<SiteFixture>(env);
        QDir().mkpath(env.path("floppy-a"));
        // Drive A maps to a directory that exists, and drive B to one that is never made.
        SettingsStore::SaveSetting("QTM Assistant", "Drives", "A", env.path("floppy-a"));
        SettingsStore::SaveSetting("QTM Assistant", "Drives", "B", env.path("no-drive-b"));
        // The fstab path points into env, and all drive settings are in place before Form_Load
        // reads them.
        Drives::setFstabPath(env.path("fstab"));
        form = std::make_unique<frmMain>();
        form->Form_Load();
        form->show();
    }
    // Resets the fstab path to empty, so later tests do not read this one's.
    ~Wizard() { Drives::setFstabPath(QString()); }
    // Tries a QLabel first, then a QPushButton. The name must be that of an existing label or
    // button.
    QString text(const char* name) const
    {
        if (auto* label = form->findChild<QLabel*>(name))
            return label->text();
        return form->findChild<QPushButton*>(name)->text();
    }
    QPushButton* button(const char* name) const { return form->findChild<QPushButton*>(name); }
};
} // namespace

class TestTranslations : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void theDesktopsLanguageIsLoaded();
    void languageChoice_data();
    void languageChoice();
    void mainWindowSpeaksGerman();
    void floppyPanelSpeaksGerman();
    void messageBoxAndItsButtonsSpeakGerman();
    void messagesKeepTheirLineBreaks();
    void germanHelpFileWhenThereIsOne();

private:
    // The catalogue files Install loaded at start, checked by the tests and reloaded after
    // languageChoice.
    QStringList m_loaded;
};

void TestTranslations::initTestCase()
{
    // As the program does at start.
    m_loaded = Translations::Install(QLocale::system().uiLanguages(), BuildTreeCatalogues());
}

void TestTranslations::cleanup()
{
    // Clears the backend and any answers a test queued, so they do not reach the next test.
    MessageBox::setBackend({});
    MessageBox::clearQueuedAnswers();
}

void TestTranslations::theDesktopsLanguageIsLoaded()
{
    // The desktop's first language must be German, checked by its first two letters.
    QCOMPARE(QLocale::system().uiLanguages().value(0).left(2), QString("de"));
    // Exactly two catalogues load, the program's first and then Qt's.
    QCOMPARE(m_loaded.size(), 2);
    QCOMPARE(QFileInfo(m_loaded[0]).fileName(), QString("qtm-assistant_de.qm"));
    QCOMPARE(QFileInfo(m_loaded[1]).fileName(), QString("qtbase_de.qm"));
    QVERIFY(Translations::Language().startsWith("de"));
}

void TestTranslations::languageChoice_data()
{
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<QString>("expected"); // the program's catalogue, or "" for English
    QTest::newRow("German") << QStringList{"de-DE"} << "qtm-assistant_de.qm";
    // de-CH finds the German catalogue through its language part, de.
    QTest::newRow("Swiss German, by its language") << QStringList{"de-CH"} << "qtm-assistant_de.qm";
    // English listed first gives no catalogue even though German follows. French, which has no
    // catalogue, is skipped in favour of the German after it.
    QTest::newRow("English before German") << QStringList{"en-US", "de-DE"} << "";
    QTest::newRow("French, then German") << QStringList{"fr-FR", "de"} << "qtm-assistant_de.qm";
    QTest::newRow("French alone") << QStringList{"fr-FR"} << "";
    QTest::newRow("no language") << QStringList{} << "";
}

void TestTranslations::languageChoice()
{
    QFETCH(QStringList, languages);
    QFETCH(QString, expected);
    // Uninstalls first, so each row starts from no translation.
    Translations::Uninstall();
    const QStringList loaded = Translations::Install(languages, BuildTreeCatalogues());
    const QString english = "Ready to package new student records.";
    // Translates the English source text in frmMain's context with whatever catalogue is now
    // installed.
    const QString shown = frmMain::tr(english.toUtf8().constData());
    if (expected.isEmpty()) {
        QVERIFY(loaded.isEmpty());
        QVERIFY(Translations::Language().isEmpty());
        QCOMPARE(shown, english);
        // Qt's own texts stay English with the program.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QString("&Yes"));
    } else {
        QCOMPARE(QFileInfo(loaded.value(0)).fileName(), expected);
        QCOMPARE(QFileInfo(loaded.value(1)).fileName(), QString("qtbase_de.qm"));
        QCOMPARE(shown, QString("Bereit zum Verpacken neuer Teilnehmerdaten."));
    }
    // Restores the desktop's translation for the later tests, again as two files.
    Translations::Uninstall();
    m_loaded = Translations::Install(QLocale::system().uiLanguages(), BuildTreeCatalogues());
    QCOMPARE(m_loaded.size(), 2);
}

void TestTranslations::mainWindowSpeaksGerman()
{
    Wizard w;
    QStringList menus;
    for (QAction* menu : w.form->menuBar()->actions())
        menus << menu->text();
    // The menu texts keep their & accelerators in German.
    QCOMPARE(menus, (QStringList{"&Datei", "&Optionen", "&Hilfe"}));
    QCOMPARE(w.text("lblTitle"),
             QString("Dieses Programm fasst neue Teilnehmerdaten und neue Testergebnisse in einer "
                     "Datenbankdatei zusammen. Diese Datei können Sie dann an ZVK senden."));
    QCOMPARE(w.text("lblMsg"), QString("Bereit zum Verpacken neuer Teilnehmerdaten."));
    QCOMPARE(w.text("cmdBegin"), QString("&Starten"));
    QCOMPARE(w.text("cmdCancelOK"), QString("&Beenden"));
    // Names stay as they are.
    QCOMPARE(w.form->windowTitle(), QString("QTM Database Assistant"));
    QCOMPARE(w.text("lblZVK"), QString("ZVK QTM Simulation Series"));
    QCOMPARE(w.form->CurrentStep(), frmMain::Step::Ready);

    // Begin packages the site, and the window moves to PackageCreated with OK in place of Exit.
    w.button("cmdBegin")->click();
    QCOMPARE(w.text("lblPackageCreated"),
             QString("Paket erstellt. Klicken Sie auf „OK“, um fortzufahren."));
    QCOMPARE(w.text("cmdCancelOK"), QString("O&K"));
    QCOMPARE(w.form->CurrentStep(), frmMain::Step::PackageCreated);
}

void TestTranslations::floppyPanelSpeaksGerman()
{
    Wizard w;
    // Begin, then OK, lead to the floppy panel.
    w.button("cmdBegin")->click();
    w.button("cmdCancelOK")->click();
    QCOMPARE(w.form->CurrentStep(), frmMain::Step::CopyPanel);
    QVERIFY(w.text("lblRec").startsWith(
        QString("Es wird dringend empfohlen, sofort eine Kopie an ZVK zu "
                "senden.")));
    QCOMPARE(w.text("lblLetterPrompt"), QString("Disketten&laufwerk:"));
    QCOMPARE(w.text("lblFloppyErase"), QString(" * Die Diskette sollte leer sein."));
    QVERIFY(w.text("lblSendOption").startsWith("Hinweis: "));
    QCOMPARE(w.text("cmdCopy"), QString("&Kopieren"));
    QCOMPARE(w.text("cmdQuit"), QString("&Abbrechen"));

    // A drive that is not there: the message and the status in German.
    MessageBox::clearHistory();
    // An answer is queued, so the box about drive B returns OK without waiting.
    MessageBox::queueAnswer(MessageBox::vbOK);
    // B maps to a directory that does not exist.
    w.form->findChild<QLineEdit*>("txtDriveLetter")->setText("B");
    w.button("cmdCopy")->click();
    QCOMPARE(LastMessage(), QString("Fehler beim Zugriff auf das Diskettenlaufwerk. Prüfen Sie,") +
                                CR + "ob Sie den richtigen Laufwerksbuchstaben eingegeben haben" +
                                CR + "und ob das Laufwerk fehlerfrei arbeitet.");
    QCOMPARE(w.text("lblCopyMsg"), QString("Fehler am Diskettenlaufwerk ..."));

    // Drive A: copied, and the window knows it is done.
    w.form->findChild<QLineEdit*>("txtDriveLetter")->setText("A");
    w.button("cmdCopy")->click();
    QCOMPARE(w.text("lblRec"), QString("Das Paket wurde erfolgreich auf die Diskette kopiert.\n"
                                       "Klicken Sie auf „Beenden“, um das Programm zu beenden."));
    QCOMPARE(w.text("cmdQuit"), QString("&Beenden"));
    QCOMPARE(w.form->CurrentStep(), frmMain::Step::Copied);
}

void TestTranslations::messageBoxAndItsButtonsSpeakGerman()
{
    Wizard w;
    // Installs the real widget message box, so the texts are read from a QMessageBox.
    WidgetMessageBox::Install();
    QString seenText;
    QString seenTitle;
    QStringList seenButtons;
    // Polls every 10 ms for the modal box, because the click below does not return while the box
    // is open.
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll.stop();
        seenText = box->text();
        seenTitle = box->windowTitle();
        for (QAbstractButton* button : box->buttons())
            seenButtons << button->text();
        // Answering No closes the box and lets the click return.
        box->button(QMessageBox::No)->click();
    });
    poll.start();
    // If no box is answered within 10 seconds, any open modal widget is closed so the test cannot
    // hang.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    connect(&giveUp, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    giveUp.start(10000);

    w.button("cmdCancelOK")->click(); // Exit at Ready asks first
    QCOMPARE(seenText, QString("Möchten Sie das Programm wirklich beenden?"));
    QCOMPARE(seenTitle, QString("QTM Database Assistant Wizard"));
    // Sorted, so the comparison does not depend on button order.
    seenButtons.sort();
    QCOMPARE(seenButtons, (QStringList{"&Ja", "&Nein"}));
    // No: the wizard goes on.
    QVERIFY(w.form->isVisible());
    QCOMPARE(w.form->CurrentStep(), frmMain::Step::Ready);
}

void TestTranslations::messagesKeepTheirLineBreaks()
{
    // The error reporter's whole sentence with its number and the old
    // runtime's description, both in German, line breaks where they were.
    QCOMPARE(ReportErrorMessage(ErrNo::DiskFull, ErrorText(ErrNo::DiskFull), QString()),
             QString("Es ist ein Fehler aufgetreten. Die Fehlerbeschreibung steht unten.") + CR +
                 "Klicken Sie auf OK, um das Programm abzubrechen." + CR + CR +
                 QString(" 61  Datenträger voll"));
    // A description that looks like a placeholder is shown as it is.
    QCOMPARE(ReportErrorMessage(5, "100%1 %2", QString()).right(12), QString(" 5  100%1 %2"));
}

void TestTranslations::germanHelpFileWhenThereIsOne()
{
    mdlHelp help;
    TestEnv env;
    const QString dir = env.path("program");
    QDir().mkpath(dir);
    // At first only the English help file exists, so every language gets that file.
    WriteTestFile(dir + "/ZVKDb.hlp", "<html>English</html>");
    const QString english = dir + "/ZVKDb.hlp";

    QCOMPARE(mdlHelp::LocalizedHelpFile(english, "de-DE"), english);
    // With the program directory, SetHelpFile picks the file for the program's language.
    help.SetHelpFile(nullptr, dir);
    QCOMPARE(help.HelpFile(), english);

    WriteTestFile(dir + "/ZVKDb_de.hlp", "<html>Deutsch</html>");
    QCOMPARE(mdlHelp::LocalizedHelpFile(english, "de-DE"), dir + "/ZVKDb_de.hlp");
    // An empty language means English.
    QCOMPARE(mdlHelp::LocalizedHelpFile(english, QString()), english); // English
    QCOMPARE(mdlHelp::LocalizedHelpFile(english, "fr-FR"), english);
    help.SetHelpFile(nullptr, dir); // the program's language, German here
    QCOMPARE(help.HelpFile(), dir + "/ZVKDb_de.hlp");

    // Once a de_DE file also exists, de-DE gets the full-name file, while de-AT falls back to the
    // language-only file.
    WriteTestFile(dir + "/ZVKDb_de_DE.hlp", "<html>Deutsch (Deutschland)</html>");
    QCOMPARE(mdlHelp::LocalizedHelpFile(english, "de-DE"), dir + "/ZVKDb_de_DE.hlp");
    QCOMPARE(mdlHelp::LocalizedHelpFile(english, "de-AT"), dir + "/ZVKDb_de.hlp");
}

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
