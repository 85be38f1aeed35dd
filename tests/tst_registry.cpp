/*
 * Tests the registry emulation that serves HKEY_LOCAL_MACHINE from an INI file whose place follows
 * XDG_CONFIG_DIRS. Each test sets up a TestEnv, writes the machine file with one section per key
 * path, and then opens keys and queries values through the same calls a Windows program would
 * make. It checks status codes, value types, reported sizes and buffer contents. readValue wraps
 * one open, query and close, and it fills the buffer with blanks beforehand, so any byte the query
 * leaves alone can be seen.
 */
#include "TestSupport.h"

#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace Registry;

namespace {
const QByteArray UninstallKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ZVK QTM Database System";

// Replaces the whole machine file. A failed open records a failure and returns from this helper
// only, so the calling test goes on.
void writeMachineFile(const QByteArray& content)
{
    QFile file(MachineFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// Opens key, reads value into a buffer of bufferSize bytes filled with blanks.
struct Read
{
    // Both statuses start at -1, so a query that never ran cannot be taken for a success.
    long openStatus = -1;
    long queryStatus = -1;
    std::uint32_t type = 0;
    // After a successful query, this is the byte count the query reports, which for text includes
    // the terminating zero.
    std::uint32_t size = 0;
    QByteArray buffer;
};

Read readValue(const QByteArray& key, const QByteArray& value, std::uint32_t bufferSize)
{
    Read r;
    // A nonzero start value lets absentFileHasNoKeys see that a failed open writes 0 into the
    // handle.
    HKEY handle = 12345;
    r.openStatus = RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, 0xF003F, &handle);
    if (r.openStatus != ERROR_SUCCESS) {
        r.size = handle; // a failed open leaves no handle: 0
        return r;
    }
    // Blanks rather than zeros, so the zero the query writes after text can be told apart from
    // untouched bytes.
    r.buffer = QByteArray(static_cast<qsizetype>(bufferSize), ' ');
    r.size = bufferSize;
    r.queryStatus = RegQueryValueExA(handle, value, 0, &r.type, r.buffer.data(), &r.size);
    RegCloseKey(handle);
    return r;
}
} // namespace

class TestRegistry : public QObject
{
    Q_OBJECT
private slots:
    void machineFileFollowsConfigDirs();
    void absentFileHasNoKeys();
    void readsTextWithItsZero();
    void bufferSizes_data();
    void bufferSizes();
    void keysAndNamesIgnoreCase();
    void valueTextRules();
    void numberValue();
    void unreadableFile();
    void handles();
};

void TestRegistry::machineFileFollowsConfigDirs()
{
    TestEnv env;
    QCOMPARE(MachineFilePath(), env.systemConfig() + "/HKEY_LOCAL_MACHINE.ini");
    // Only the first entry of a colon-separated XDG_CONFIG_DIRS is used, and an empty value falls
    // back to /etc/xdg.
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(env.path("one")) + ":/elsewhere");
    QCOMPARE(MachineFilePath(), env.path("one") + "/HKEY_LOCAL_MACHINE.ini");
    qputenv("XDG_CONFIG_DIRS", "");
    QCOMPARE(MachineFilePath(), QString("/etc/xdg/HKEY_LOCAL_MACHINE.ini"));
}

void TestRegistry::absentFileHasNoKeys()
{
    TestEnv env;
    const Read r = readValue(UninstallKey, "UninstallString", 255);
    QCOMPARE(r.openStatus, ERROR_FILE_NOT_FOUND);
    QCOMPARE(r.size, 0u);
}

void TestRegistry::readsTextWithItsZero()
{
    TestEnv env;
    writeMachineFile("[" + UninstallKey +
                     "]\nUninstallString=/usr/bin/zvk-uninstall /srv/qtm/INSTALL.LOG\n");
    const Read r = readValue(UninstallKey, "UninstallString", 255);
    QCOMPARE(r.openStatus, ERROR_SUCCESS);
    QCOMPARE(r.queryStatus, ERROR_SUCCESS);
    QCOMPARE(r.type, REG_SZ);
    const QByteArray text = "/usr/bin/zvk-uninstall /srv/qtm/INSTALL.LOG";
    // The text has 43 characters, so with its zero the reported size is 44.
    QCOMPARE(r.size, std::uint32_t(text.size() + 1));
    QCOMPARE(r.buffer.left(text.size() + 1), text + '\0');
    QCOMPARE(r.buffer.at(text.size() + 1), ' '); // the rest of the buffer untouched

    // A missing value in an existing key fails the query, while a missing subkey fails the open
    // itself.
    QCOMPARE(readValue(UninstallKey, "DisplayName", 255).queryStatus, ERROR_FILE_NOT_FOUND);
    QCOMPARE(readValue(UninstallKey + "\\Missing", "UninstallString", 255).openStatus,
             ERROR_FILE_NOT_FOUND);
    // A key above one that holds values exists.
    QCOMPARE(readValue("Software\\Microsoft", "x", 255).queryStatus, ERROR_FILE_NOT_FOUND);
}

void TestRegistry::bufferSizes_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("bufferSize");
    QTest::addColumn<long>("status");
    // Text needs its length plus one byte. So 255 characters in a 255-byte buffer leave no room
    // for the zero and give ERROR_MORE_DATA, and even empty text needs one byte.
    QTest::newRow("254 in 255") << 254 << 255 << ERROR_SUCCESS;
    QTest::newRow("255 in 255") << 255 << 255 << ERROR_MORE_DATA;
    QTest::newRow("1023 in 1024") << 1023 << 1024 << ERROR_SUCCESS;
    QTest::newRow("1024 in 1024") << 1024 << 1024 << ERROR_MORE_DATA;
    QTest::newRow("empty in 1") << 0 << 1 << ERROR_SUCCESS;
    QTest::newRow("empty in 0") << 0 << 0 << ERROR_MORE_DATA;
}

void TestRegistry::bufferSizes()
{
    QFETCH(int, length);
    QFETCH(int, bufferSize);
    QFETCH(long, status);
    TestEnv env;
    const QByteArray text(length, 'x');
    writeMachineFile("[A\\B]\nV=" + text + "\n");
    const Read r = readValue("A\\B", "V", static_cast<std::uint32_t>(bufferSize));
    QCOMPARE(r.queryStatus, status);
    // Either way the size tells the bytes the value takes with its zero.
    QCOMPARE(r.size, std::uint32_t(length + 1));
    if (status == ERROR_SUCCESS)
        QCOMPARE(r.buffer.left(length + 1), text + '\0');
    else
        QCOMPARE(r.buffer, QByteArray(bufferSize, ' '));
}

void TestRegistry::keysAndNamesIgnoreCase()
{
    TestEnv env;
    // Key paths and value names match regardless of case. The second section holds a value named
    // like a subkey in the first, and the two are read apart.
    writeMachineFile("[SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\nPATH=/usr/bin/sysinfo\n"
                     "[Software\\Microsoft\\Shared Tools Location]\nMSINFO=/usr/lib/sysinfo\n");
    const Read r = readValue("software\\MICROSOFT\\shared tools\\msinfo", "path", 1024);
    QCOMPARE(r.queryStatus, ERROR_SUCCESS);
    // The size counts the zero, so left(size) takes 16 characters plus the zero; that is why the
    // expected array is given an explicit length of 17.
    QCOMPARE(r.buffer.left(int(r.size)), QByteArray("/usr/bin/sysinfo\0", 17));
    const Read location = readValue("SOFTWARE\\Microsoft\\Shared Tools Location", "MSInfo", 1024);
    QCOMPARE(location.queryStatus, ERROR_SUCCESS);
    QCOMPARE(location.buffer.left(int(location.size)), QByteArray("/usr/lib/sysinfo\0", 17));
}

void TestRegistry::valueTextRules()
{
    TestEnv env;
    // Surrounding double quotes are dropped and keep the blanks, comma and semicolon inside them.
    // Doubled backslashes become one, a leading @@ becomes @, and UTF-8 bytes pass through
    // unchanged.
    writeMachineFile("[K]\n"
                     "Quoted=\"/opt/a,b/x ; y  \"\n"
                     "Backslash=C:\\\\WINDOWS\\\\UNINST.EXE C:\\\\SiteData\\\\INSTALL.LOG\n"
                     "At=@@home\n"
                     "Utf8=/srv/caf\xc3\xa9/INSTALL.LOG\n");
    const auto text = [](const QByteArray& name) {
        const Read r = readValue("K", name, 255);
        // Drops the terminating zero; a failed query yields "?" so that a mismatch shows in the
        // comparison.
        return r.queryStatus == ERROR_SUCCESS ? r.buffer.left(int(r.size) - 1) : QByteArray("?");
    };
    QCOMPARE(text("Quoted"), QByteArray("/opt/a,b/x ; y  "));
    QCOMPARE(text("Backslash"), QByteArray("C:\\WINDOWS\\UNINST.EXE C:\\SiteData\\INSTALL.LOG"));
    QCOMPARE(text("At"), QByteArray("@home"));
    QCOMPARE(text("Utf8"), QByteArray("/srv/caf\xc3\xa9/INSTALL.LOG"));
}

void TestRegistry::numberValue()
{
    TestEnv env;
    // dword: takes hex digits, so 0000012c is 300, returned as the four little-endian bytes 2c 01
    // 00 00.
    writeMachineFile("[K]\nN=dword:0000012c\n");
    const Read r = readValue("K", "N", 4);
    QCOMPARE(r.queryStatus, ERROR_SUCCESS);
    QCOMPARE(r.type, REG_DWORD);
    QCOMPARE(r.size, 4u);
    QCOMPARE(r.buffer, QByteArray("\x2c\x01\x00\x00", 4));
}

void TestRegistry::unreadableFile()
{
    TestEnv env;
    // A directory in the file's place cannot be read, whoever runs the test.
    QVERIFY(QDir().mkpath(MachineFilePath()));
    QCOMPARE(readValue(UninstallKey, "UninstallString", 255).openStatus, ERROR_ACCESS_DENIED);
}

void TestRegistry::handles()
{
    TestEnv env;
    writeMachineFile("[A\\B]\nV=one\n");
    HKEY first = 0, second = 0;
    // Opening a subkey relative to an already open handle, with the name in another case, gives a
    // second, distinct handle.
    QCOMPARE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "A", 0, 0x2003F, &first), ERROR_SUCCESS);
    QCOMPARE(RegOpenKeyExA(first, "b", 0, 0x2003F, &second), ERROR_SUCCESS);
    QVERIFY(first != 0 && second != 0 && first != second);
    QVERIFY(first < 1000 && second < 1000);

    // An open key keeps what it read, even when the file changes.
    writeMachineFile("[A\\B]\nV=two\n");
    char data[16];
    std::uint32_t size = sizeof data;
    QCOMPARE(RegQueryValueExA(second, "V", 0, nullptr, data, &size), ERROR_SUCCESS);
    QCOMPARE(QByteArray(data), QByteArray("one"));
    // Asking without a buffer tells the size.
    size = 0;
    QCOMPARE(RegQueryValueExA(second, "V", 0, nullptr, nullptr, &size), ERROR_SUCCESS);
    // Four bytes: the three letters of "one" and the zero.
    QCOMPARE(size, 4u);

    QCOMPARE(RegCloseKey(second), ERROR_SUCCESS);
    // A handle is valid only until it is closed. Closing it again or querying through it
    // afterwards reports ERROR_INVALID_HANDLE, as does the handle 0.
    QCOMPARE(RegCloseKey(second), ERROR_INVALID_HANDLE);
    size = sizeof data;
    QCOMPARE(RegQueryValueExA(second, "V", 0, nullptr, data, &size), ERROR_INVALID_HANDLE);
    QCOMPARE(RegCloseKey(first), ERROR_SUCCESS);
    QCOMPARE(RegCloseKey(0), ERROR_INVALID_HANDLE);
}

QTEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"
