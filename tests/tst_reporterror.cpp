/*
 * Checks the text ReportErrorMessage builds from an error number, a description and a tag. It also
 * checks that ReportError shows one exclamation box with the wizard's title and then ends the
 * process. In message_data, some tag and number pairs replace the general text with fixed
 * messages, while the other rows put the number and the description after the general text.
 * MessageBox::history and LastMessage show what the box displayed.
 */
#include "TestSupport.h"

#include "platform/MessageBox.h"
#include "wizard/ReportError.h"

#include <QtTest>

class TestReportError : public QObject
{
    Q_OBJECT
private slots:
    void message_data();
    void message();
    void showsOneBoxAndEnds();
};

void TestReportError::message_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("expected");
    // Lines are separated by a lone carriage return (character 13), not a line feed.
    const QString cr(QChar(13));
    const QString general = "An error has occurred. The error description is listed below. " + cr +
                            "Click OK to abort the application." + cr + cr;
    const QString corrupt = "Database not in expected format or is corrupt." + cr +
                            "Click OK to abort the application.";
    const QString trans = "error writing to transaction log. Please contact the program vendor. Do "
                          "not send package to ZVK. Click OK to abort the application.";
    // A non-negative number gets one leading blank where a negative one has its minus sign, and
    // two blanks separate the number from the description.
    QTest::newRow("no tag") << ErrNo::DbNoSuchTable << QString() << general + " 3078  desc";
    QTest::newRow("negative number") << -5 << QString() << general + "-5  desc";
    QTest::newRow("zero") << 0 << QString() << general + " 0  desc";
    QTest::newRow("PInvalid 3078") << ErrNo::DbNoSuchTable << "PInvalid" << corrupt;
    QTest::newRow("DInvalid 3265") << ErrNo::DbItemNotFound << "DInvalid" << corrupt;
    QTest::newRow("DBInvalid 3265") << ErrNo::DbItemNotFound << "DBInvalid" << corrupt;
    QTest::newRow("Trans 3265") << ErrNo::DbItemNotFound << "Trans" << corrupt;
    // With the tag Trans, only DbItemNotFound gives the corrupt-format message; any other number,
    // known or not, gives the transaction log message.
    QTest::newRow("Trans other") << ErrNo::DbLocked << "Trans" << trans;
    QTest::newRow("Trans 12") << 12 << "Trans" << trans;
}

void TestReportError::message()
{
    QFETCH(int, number);
    QFETCH(QString, tag);
    QFETCH(QString, expected);
    QCOMPARE(ReportErrorMessage(number, "desc", tag), expected);
}

void TestReportError::showsOneBoxAndEnds()
{
    TestEnv env;
    bool ranOn = false;
    QVERIFY(EndsProcess([&] {
        ReportError(AppError(ErrNo::DbNoSuchTable, "no table"));
        ranOn = true;
    }));
    // ranOn staying false shows that ReportError never returns to its caller.
    QVERIFY(!ranOn);
    QCOMPARE(MessageBox::history().size(), 1);
    QCOMPARE(MessageBox::history().first().style, MessageBox::vbExclamation);
    QCOMPARE(MessageBox::history().first().title, QString("QTM Database Assistant Wizard"));
    QVERIFY(LastMessage().endsWith(" 3078  no table"));
}

QTEST_GUILESS_MAIN(TestReportError)
#include "tst_reporterror.moc"
