/*
 * Tests SettingsStore, which keeps each application's settings in an INI file named after the
 * application under XDG_CONFIG_HOME. GetSetting returns values as written in the file, removing
 * only quotes, blanks around the equals sign and a trailing carriage return. It gives the default
 * when the file, section or key is absent. SaveSetting changes one line or appends a key or
 * section while keeping the rest of the file byte for byte, and it refuses text that would break
 * the line format.
 */
#include "TestSupport.h"

#include "platform/SettingsStore.h"
#include "runtime/AppError.h"

#include <QtTest>

class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void settingsAbsentGivesDefault();
    void settingsReadVerbatim_data();
    void settingsReadVerbatim();
    void settingsSaveThenGet();
    void settingsSaveKeepsTheRestOfTheFile();
    void settingsFollowConfigHome();
    void settingsRefuseLineBreaks();
};

// ---- settings store -------------------------------------------------------

void TestSettings::settingsAbsentGivesDefault()
{
    TestEnv env;
    // Neither a missing file nor the key under another section yields a value.
    QCOMPARE(SettingsStore::GetSetting("zvk_qtm", "database", "localdb path", "not there"),
             QString("not there"));
    WriteTestFile(env.configHome() + "/zvk_qtm.ini",
                  "[database]\nother=1\n[elsewhere]\nlocaldb path=/x\n");
    QCOMPARE(SettingsStore::GetSetting("zvk_qtm", "database", "localdb path", "not there"),
             QString("not there"));
}

void TestSettings::settingsReadVerbatim_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("expected");
    // Unlike QSettings parsing, commas, semicolons, backslashes and trailing blanks are kept as
    // written. Blanks around the equals sign are dropped, key matching ignores case, and a key
    // escaped the way QSettings writes it still matches.
    QTest::newRow("plain") << QByteArray("localdb path=/srv/site") << "/srv/site";
    QTest::newRow("blank in value") << QByteArray("localdb path=/srv/my site") << "/srv/my site";
    QTest::newRow("comma") << QByteArray("localdb path=/srv/a,b") << "/srv/a,b";
    QTest::newRow("comma and blank") << QByteArray("localdb path=/srv/a, b") << "/srv/a, b";
    QTest::newRow("semicolon") << QByteArray("localdb path=/srv/a;b") << "/srv/a;b";
    QTest::newRow("backslashes") << QByteArray("localdb path=C:\\SiteData\\") << "C:\\SiteData\\";
    QTest::newRow("trailing blank") << QByteArray("localdb path=/srv/site ") << "/srv/site ";
    QTest::newRow("blanks around =") << QByteArray("localdb path = /srv/site") << "/srv/site";
    // Only quotes keep a leading blank; the quotes themselves are removed.
    QTest::newRow("quoted") << QByteArray("localdb path=\" /srv/q \"") << " /srv/q ";
    // The carriage return of a CRLF line is dropped, while an ordinary trailing blank is kept.
    QTest::newRow("CRLF") << QByteArray("localdb path=/srv/site\r") << "/srv/site";
    QTest::newRow("UTF-8") << QByteArray("localdb path=/srv/\xc3\xa9t\xc3\xa9") << "/srv/été";
    QTest::newRow("empty") << QByteArray("localdb path=") << "";
    QTest::newRow("case of key") << QByteArray("LocalDB Path=/srv/site") << "/srv/site";
    QTest::newRow("key written by QSettings")
        << QByteArray("localdb%20path=/srv/site") << "/srv/site";
}

void TestSettings::settingsReadVerbatim()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, expected);
    TestEnv env;
    WriteTestFile(env.configHome() + "/zvk_qtm.ini",
                  "; written by the database system\n[database]\n" + line + "\nnext=1\n");
    QCOMPARE(SettingsStore::GetSetting("zvk_qtm", "database", "localdb path", "not there"),
             expected);
}

void TestSettings::settingsSaveThenGet()
{
    TestEnv env;
    // Each value must read back exactly as saved, so " padded " keeps its blanks, "\"quoted\""
    // keeps its quotes and the empty text stays empty instead of turning into the default.
    const QStringList values = {"True",    "False", "/srv/a, b,c", " padded ", "\"quoted\"",
                                "C:\\x;y", ""};
    for (const QString& value : values) {
        SettingsStore::SaveSetting("QTM Assistant", "Options", "WallPaperMain", value);
        QCOMPARE(SettingsStore::GetSetting("QTM Assistant", "Options", "WallPaperMain", "none"),
                 value);
    }
    QVERIFY(QFileInfo::exists(env.configHome() + "/QTM Assistant.ini"));
}

void TestSettings::settingsSaveKeepsTheRestOfTheFile()
{
    TestEnv env;
    const QString file = env.configHome() + "/QTM Assistant.ini";
    WriteTestFile(file,
                  "# site settings\n[Drives]\nA=/media/usb0\n\n[Options]\nWallPaperMain=True\n"
                  "Other=x,y\n");
    SettingsStore::SaveSetting("QTM Assistant", "Options", "WallPaperMain", "False");
    SettingsStore::SaveSetting("QTM Assistant", "Drives", "B", "/media/usb1");
    SettingsStore::SaveSetting("QTM Assistant", "New", "Key", "v");
    // A new key goes after the last key of its section and before the blank line that follows it,
    // while a new section is appended at the end after a blank line.
    QCOMPARE(ReadTestFile(file),
             QByteArray("# site settings\n[Drives]\nA=/media/usb0\nB=/media/usb1\n\n"
                        "[Options]\nWallPaperMain=False\nOther=x,y\n\n"
                        "[New]\nKey=v\n"));
}

void TestSettings::settingsFollowConfigHome()
{
    TestEnv env;
    const QString other = env.path("other-home");
    // The path is worked out on each call, so changing XDG_CONFIG_HOME moves both reads and saves
    // to the new file and leaves the old file untouched.
    QCOMPARE(SettingsStore::SettingsFilePath("QTM Assistant"),
             env.configHome() + "/QTM Assistant.ini");
    SettingsStore::SaveSetting("QTM Assistant", "Options", "WallPaperMain", "True");
    qputenv("XDG_CONFIG_HOME", other.toLocal8Bit());
    QCOMPARE(SettingsStore::SettingsFilePath("QTM Assistant"), other + "/QTM Assistant.ini");
    QCOMPARE(SettingsStore::GetSetting("QTM Assistant", "Options", "WallPaperMain", "none"),
             QString("none"));
    SettingsStore::SaveSetting("QTM Assistant", "Options", "WallPaperMain", "False");
    QVERIFY(QFileInfo::exists(other + "/QTM Assistant.ini"));
    QCOMPARE(ReadTestFile(env.configHome() + "/QTM Assistant.ini"),
             QByteArray("[Options]\nWallPaperMain=True\n"));
}

void TestSettings::settingsRefuseLineBreaks()
{
    TestEnv env;
    // A line break in a value or an equals sign in a key fails with InvalidProcedureCall and
    // writes nothing. Key b, which the first value would have created, stays absent.
    QCOMPARE(ErrorNumberOf(
                 [] { SettingsStore::SaveSetting("QTM Assistant", "Options", "K", "a\nb=c"); }),
             ErrNo::InvalidProcedureCall);
    QCOMPARE(
        ErrorNumberOf([] { SettingsStore::SaveSetting("QTM Assistant", "Options", "a=b", "x"); }),
        ErrNo::InvalidProcedureCall);
    QCOMPARE(SettingsStore::GetSetting("QTM Assistant", "Options", "b", "none"), QString("none"));
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
