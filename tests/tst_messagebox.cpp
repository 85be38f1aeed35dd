/*
 * Tests for MsgBox: answers queued ahead of time are handed out first, in the order they were
 * queued, and only when none are left does the installed backend answer. Every call is recorded in
 * the history with its text, style and title. Without a backend, the answer depends only on the
 * style. With the widget backend installed, a real modal QMessageBox is shown, answered by a
 * polling timer, and checked for the text, title, icon and buttons that the style maps to. cleanup
 * removes the backend and the queue after each test.
 */
#include "TestSupport.h"

#include "platform/MessageBox.h"
#include "ui/WidgetMessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

namespace {
// The styles the program shows: the quit question, the warning, the notice.
constexpr int Question = MessageBox::vbYesNo | MessageBox::vbExclamation;
// The warning has the exclamation icon and, with no button bits set, an OK button alone.
constexpr int Warning = MessageBox::vbExclamation;
// The notice sets no icon bit: the widget row expects QMessageBox::NoIcon for it.
constexpr int Notice = MessageBox::vbOKOnly;
} // namespace

class TestMessageBox : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void messageBoxQueueAndHistory();
    void messageBoxWithoutBackend();
    void widgetMessageBox_data();
    void widgetMessageBox();
};

void TestMessageBox::cleanup()
{
    // This removes the backend, which in one test is a lambda holding a reference to a local
    // counter. A later MsgBox must not call it once that counter is gone.
    MessageBox::setBackend({});
    // Any answer left over would be taken by the next test's first MsgBox instead of reaching its
    // backend.
    MessageBox::clearQueuedAnswers();
}

// ---- message box ----------------------------------------------------------

void TestMessageBox::messageBoxQueueAndHistory()
{
    TestEnv env;
    int backendCalls = 0;
    // This backend counts its calls and always answers vbOK, so vbOK together with a count of 1
    // proves that the third call reached it.
    MessageBox::setBackend([&](const QString&, int, const QString&) {
        ++backendCalls;
        return MessageBox::vbOK;
    });
    // Queued answers come out first in, first out: vbNo goes to the first call and vbYes to the
    // second.
    MessageBox::queueAnswer(MessageBox::vbNo);
    MessageBox::queueAnswer(MessageBox::vbYes);
    QCOMPARE(MessageBox::MsgBox("Are you sure?", Question), MessageBox::vbNo);
    QCOMPARE(MessageBox::MsgBox("Again?", Question, "Other title"), MessageBox::vbYes);
    // Both queued calls were answered without the backend being asked.
    QCOMPARE(backendCalls, 0);
    QCOMPARE(MessageBox::MsgBox("Done", Warning), MessageBox::vbOK); // queue empty: the backend
    QCOMPARE(backendCalls, 1);
    const auto& shown = MessageBox::history();
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown[0].text, QString("Are you sure?"));
    QCOMPARE(shown[0].style, Question);
    // With no title argument, the program's default window title is the one recorded.
    QCOMPARE(shown[0].title, QString("QTM Database Assistant Wizard"));
    QCOMPARE(shown[1].title, QString("Other title"));
    QCOMPARE(shown[2].style, Warning);
    MessageBox::clearHistory();
    QVERIFY(MessageBox::history().isEmpty());
}

void TestMessageBox::messageBoxWithoutBackend()
{
    TestEnv env;
    // With no backend, the answer follows the style. An OK-only box, whether warning or notice,
    // gives vbOK. A Yes/No question gives vbNo.
    QCOMPARE(MessageBox::MsgBox("Fatal", Warning), MessageBox::vbOK);
    QCOMPARE(MessageBox::MsgBox("Quit?", Question), MessageBox::vbNo);
    QCOMPARE(MessageBox::MsgBox("About", Notice), MessageBox::vbOK);
    // Calls made without a backend still go into the history.
    QCOMPARE(MessageBox::history().size(), 3);
}

void TestMessageBox::widgetMessageBox_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("press"); // a button's text, or "Esc"
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttons");
    // The expected icon and buttons are Qt's own values, so these rows check how the style bits
    // become a QMessageBox: a Yes/No style gets Yes|No, and vbExclamation gets the Warning icon.
    const int yesNo = QMessageBox::Yes | QMessageBox::No;
    const int warning = QMessageBox::Warning;
    const int ok = QMessageBox::Ok;
    using namespace MessageBox;
    QTest::newRow("question Yes") << Question << "&Yes" << vbYes << warning << yesNo;
    QTest::newRow("question No") << Question << "&No" << vbNo << warning << yesNo;
    // Escape on a Yes/No box counts as No. On an OK box, Escape counts as OK.
    QTest::newRow("question Esc") << Question << "Esc" << vbNo << warning << yesNo;
    QTest::newRow("warning OK") << Warning << "OK" << vbOK << warning << ok;
    QTest::newRow("warning Esc") << Warning << "Esc" << vbOK << warning << ok;
    QTest::newRow("notice OK") << Notice << "OK" << vbOK << int(QMessageBox::NoIcon) << ok;
}

void TestMessageBox::widgetMessageBox()
{
    QFETCH(int, style);
    QFETCH(QString, press);
    QFETCH(int, expected);
    QFETCH(int, icon);
    QFETCH(int, buttons);
    TestEnv env;
    // This makes the widget box the backend. cleanup's setBackend({}) removes it again.
    WidgetMessageBox::Install();

    QString seenText;
    QString seenTitle;
    int seenIcon = -1;
    int seenButtons = 0;
    // MsgBox does not return until the modal box closes. This timer runs inside that modal loop,
    // looks for the box every 10 ms, and answers it.
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Until the box has been shown, there is no active modal widget, or it is not yet visible,
        // so the timer waits for its next tick.
        if (!box || !box->isVisible())
            return;
        // Stopping here keeps later ticks from reading or pressing the box a second time while it
        // closes.
        poll.stop();
        seenText = box->text();
        seenTitle = box->windowTitle();
        seenIcon = box->icon();
        seenButtons = box->standardButtons();
        if (press == "Esc") {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        // Buttons are matched by their displayed text, mnemonic ampersand included, as the data
        // rows give it.
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == press)
                button->click();
        }
    });
    poll.start();
    // If no button matched, this closes the box after 10 s, so the test fails instead of hanging
    // in the modal loop.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    connect(&giveUp, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    giveUp.start(10000);

    // The program separates lines with a carriage return. The box must show it as a newline: "the"
    // + CR + "floppy disk." becomes "the\nfloppy disk.".
    const QString cr(QChar(13));
    const int answer = MessageBox::MsgBox(
        "There was an error copying the database file to the" + cr + "floppy disk.", style);
    QCOMPARE(answer, expected);
    QCOMPARE(seenText,
             QString("There was an error copying the database file to the\nfloppy disk."));
    QCOMPARE(seenTitle, QString("QTM Database Assistant Wizard"));
    QCOMPARE(seenIcon, icon);
    QCOMPARE(seenButtons, buttons);
}

QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
