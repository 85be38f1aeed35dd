/*
 * Tests the platform layer through its public calls: the INI settings store, the file helpers, the
 * message box queue, history and widget backend, ending the process, the clock source and the
 * event pump. Most tests build a TestEnv and check results only through files, return values and
 * the error numbers that ErrorNumberOf picks up from a thrown call. Several of these layers keep
 * global state: replaceable backends, hooks and queues. cleanup resets them after each test
 * function so that fakes do not leak into later tests. main also serves as the child process for
 * the process-end test: given "--end-now" it runs endNowChild instead of the Qt test runner.
 */
#include "ScratchMount.h"
#include "TestSupport.h"

#include "runtime/AppError.h"
#include "platform/Clock.h"
#include "platform/EventPump.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "platform/ProcessEnd.h"
#include "platform/SettingsStore.h"
#include "ui/WidgetMessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The child's side of the process-end test: leaves a mark for every step
// that runs, then ends the process.
const char* g_markDir = nullptr;

// Creates an empty file named what inside g_markDir, so its existence is the signal. A failed open
// is ignored, so a missing mark can mean the step never ran or the file could not be created.
// g_markDir must be set first, which endNowChild does.
void mark(const char* what)
{
    const std::string path = std::string(g_markDir) + "/" + what;
    // Plain open and close with no stdio buffer, so the mark exists as soon as open returns, even
    // if the process then ends abruptly.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0)
        ::close(fd);
}

// Its destructor leaves a "destructor" mark, so the parent can tell whether static or automatic
// objects were destroyed.
struct MarksOnDestruction
{
    ~MarksOnDestruction() { mark("destructor"); }
};

// Sets up every normal shutdown path that would leave a mark: an atexit handler, a static object
// and a local object. It then calls EndNow. The parent expects only the "before" mark afterwards.
int endNowChild(const char* mode, const char* markDir)
{
    g_markDir = markDir;
    // The lambda captures nothing, so it converts to the plain function pointer that atexit takes.
    std::atexit([] { mark("atexit"); });
    static MarksOnDestruction staticObject;
    MarksOnDestruction localObject;
    // In "handler-returns" mode a handler that simply returns is installed, and the parent then
    // expects a crash exit rather than a normal status.
    if (std::strcmp(mode, "handler-returns") == 0)
        ProcessEnd::setHandler([](int) {});
    // With no line break and stdout piped, this text stays in the stdio buffer. The parent still
    // expects to read it, so EndNow must flush stdout even though atexit handlers do not run.
    std::fputs("said before the end", stdout); // buffered: no line break
    mark("before");
    // Only "status-3" passes 3; both other modes pass 0, which the parent expects to see as exit
    // code 1.
    ProcessEnd::EndNow(std::strcmp(mode, "status-3") == 0 ? 3 : 0);
    // Reached only if EndNow returns; the parent checks that this mark is absent.
    mark("after");
    return 0;
}

} // namespace

class TestPlatform : public QObject
{
    Q_OBJECT
private slots:
    // QTest calls this after every test function, including each data row, so every test starts
    // with no message box backend, no queued answers and no publish hook.
    void cleanup();

    void settingsAbsentGivesDefault();
    void settingsReadVerbatim_data();
    void settingsReadVerbatim();
    void settingsSaveThenGet();
    void settingsSaveKeepsTheRestOfTheFile();
    void settingsFollowConfigHome();
    void settingsRefuseLineBreaks();

    void dirFilesAndDirectories();
    void mkDir();
    void fileCopyReplaces();
    void fileCopyErrors();
    void fileCopyReadOnlyDirectory();
    void fileCopyFailureLeavesNoFile();
    void fileCopyNew();
    void fileCopyNewWithoutHardLinks_data();
    void fileCopyNewWithoutHardLinks();
    void fileCopyNewRewriteThatRunsOutOfSpace();
    void killAndFileLen();

    void messageBoxQueueAndHistory();
    void messageBoxWithoutBackend();
    void widgetMessageBox_data();
    void widgetMessageBox();

    void endNowEndsAtOnce_data();
    void endNowEndsAtOnce();

    void clockSource();

    void doEventsProcessesPostedEvents();
};

void TestPlatform::cleanup()
{
    // An empty function object removes the backend, which messageBoxWithoutBackend relies on.
    MessageBox::setBackend({});
    MessageBox::clearQueuedAnswers();
    // Without this, a fake hook from the hard-link tests would keep failing link and rename in
    // later FileCopyNew calls.
    FileSystem::setPublishHook({});
}

// ---- settings store -------------------------------------------------------

void TestPlatform::settingsAbsentGivesDefault()
{
    // Checked first with no file at all, then with the key present only in another section and
    // another key present in the right section. Both cases must give the default, so lookup
    // matches section and key together.
    TestEnv env;
    QCOMPARE(SettingsStore::GetSetting("zvk_qtm", "database", "localdb path", "not there"),
             QString("not there"));
    WriteTestFile(env.configHome() + "/zvk_qtm.ini",
                  "[database]\nother=1\n[elsewhere]\nlocaldb path=/x\n");
    QCOMPARE(SettingsStore::GetSetting("zvk_qtm", "database", "localdb path", "not there"),
             QString("not there"));
}

void TestPlatform::settingsReadVerbatim_data()
{
    // Each row is a raw line placed under [database] and the value expected back. Commas,
    // semicolons, backslashes and a trailing blank are kept as written. Blanks around '=',
    // surrounding quotes and a trailing CR are removed. Key case and a percent-encoded blank in
    // the key are both ignored.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << QByteArray("localdb path=/srv/site") << "/srv/site";
    QTest::newRow("blank in value") << QByteArray("localdb path=/srv/my site") << "/srv/my site";
    QTest::newRow("comma") << QByteArray("localdb path=/srv/a,b") << "/srv/a,b";
    QTest::newRow("comma and blank") << QByteArray("localdb path=/srv/a, b") << "/srv/a, b";
    QTest::newRow("semicolon") << QByteArray("localdb path=/srv/a;b") << "/srv/a;b";
    QTest::newRow("backslashes") << QByteArray("localdb path=C:\\SiteData\\") << "C:\\SiteData\\";
    QTest::newRow("trailing blank") << QByteArray("localdb path=/srv/site ") << "/srv/site ";
    QTest::newRow("blanks around =") << QByteArray("localdb path = /srv/site") << "/srv/site";
    QTest::newRow("quoted") << QByteArray("localdb path=\" /srv/q \"") << " /srv/q ";
    QTest::newRow("CRLF") << QByteArray("localdb path=/srv/site\r") << "/srv/site";
    QTest::newRow("UTF-8") << QByteArray("localdb path=/srv/\xc3\xa9t\xc3\xa9") << "/srv/été";
    QTest::newRow("empty") << QByteArray("localdb path=") << "";
    QTest::newRow("case of key") << QByteArray("LocalDB Path=/srv/site") << "/srv/site";
    QTest::newRow("key written by QSettings")
        << QByteArray("localdb%20path=/srv/site") << "/srv/site";
}

void TestPlatform::settingsReadVerbatim()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, expected);
    TestEnv env;
    // The leading ';' comment line and the following "next=1" line check that comments are skipped
    // and that the value ends at its own line.
    WriteTestFile(env.configHome() + "/zvk_qtm.ini",
                  "; written by the database system\n[database]\n" + line + "\nnext=1\n");
    QCOMPARE(SettingsStore::GetSetting("zvk_qtm", "database", "localdb path", "not there"),
             expected);
}

void TestPlatform::settingsSaveThenGet()
{
    TestEnv env;
    // Each value includes something that comma, quote, blank or backslash handling could alter,
    // plus the empty string. Each must round-trip unchanged.
    const QStringList values = {"True",    "False", "/srv/a, b,c", " padded ", "\"quoted\"",
                                "C:\\x;y", ""};
    for (const QString& value : values) {
        SettingsStore::SaveSetting("QTM Assistant", "Options", "WallPaperMain", value);
        QCOMPARE(SettingsStore::GetSetting("QTM Assistant", "Options", "WallPaperMain", "none"),
                 value);
    }
    // The file is named after the application, with ".ini", under configHome.
    QVERIFY(QFileInfo::exists(env.configHome() + "/QTM Assistant.ini"));
}

void TestPlatform::settingsSaveKeepsTheRestOfTheFile()
{
    TestEnv env;
    const QString file = env.configHome() + "/QTM Assistant.ini";
    // A comment, a blank line between sections and a value containing a comma must all survive the
    // saves below untouched.
    WriteTestFile(file,
                  "# site settings\n[Drives]\nA=/media/usb0\n\n[Options]\nWallPaperMain=True\n"
                  "Other=x,y\n");
    SettingsStore::SaveSetting("QTM Assistant", "Options", "WallPaperMain", "False");
    SettingsStore::SaveSetting("QTM Assistant", "Drives", "B", "/media/usb1");
    SettingsStore::SaveSetting("QTM Assistant", "New", "Key", "v");
    // Traced: B is appended at the end of [Drives], before its blank line. WallPaperMain is
    // replaced in place and Other keeps its place. The new [New] section is added after a blank
    // line at the end.
    QCOMPARE(ReadTestFile(file),
             QByteArray("# site settings\n[Drives]\nA=/media/usb0\nB=/media/usb1\n\n"
                        "[Options]\nWallPaperMain=False\nOther=x,y\n\n"
                        "[New]\nKey=v\n"));
}

void TestPlatform::settingsFollowConfigHome()
{
    TestEnv env;
    const QString other = env.path("other-home");
    QCOMPARE(SettingsStore::SettingsFilePath("QTM Assistant"),
             env.configHome() + "/QTM Assistant.ini");
    SettingsStore::SaveSetting("QTM Assistant", "Options", "WallPaperMain", "True");
    // The store must read XDG_CONFIG_HOME on each call: the path and the lookup switch to the new
    // home right away, and the old file keeps only the first save.
    qputenv("XDG_CONFIG_HOME", other.toLocal8Bit());
    QCOMPARE(SettingsStore::SettingsFilePath("QTM Assistant"), other + "/QTM Assistant.ini");
    QCOMPARE(SettingsStore::GetSetting("QTM Assistant", "Options", "WallPaperMain", "none"),
             QString("none"));
    SettingsStore::SaveSetting("QTM Assistant", "Options", "WallPaperMain", "False");
    QVERIFY(QFileInfo::exists(other + "/QTM Assistant.ini"));
    QCOMPARE(ReadTestFile(env.configHome() + "/QTM Assistant.ini"),
             QByteArray("[Options]\nWallPaperMain=True\n"));
}

void TestPlatform::settingsRefuseLineBreaks()
{
    TestEnv env;
    // A line break in the value, or a '=' in the key, could produce an extra "b=..." line. Both
    // are refused with InvalidProcedureCall, and the final lookup confirms that no "b" key was
    // written.
    QCOMPARE(ErrorNumberOf(
                 [] { SettingsStore::SaveSetting("QTM Assistant", "Options", "K", "a\nb=c"); }),
             ErrNo::InvalidProcedureCall);
    QCOMPARE(
        ErrorNumberOf([] { SettingsStore::SaveSetting("QTM Assistant", "Options", "a=b", "x"); }),
        ErrNo::InvalidProcedureCall);
    QCOMPARE(SettingsStore::GetSetting("QTM Assistant", "Options", "b", "none"), QString("none"));
}

// ---- file system ----------------------------------------------------------

void TestPlatform::dirFilesAndDirectories()
{
    TestEnv env;
    WriteTestFile(env.path("dbLocal.mdb"), "x");
    QDir().mkpath(env.path("package"));
    using FileSystem::Dir;
    // Dir gives back only the name part of an existing path. A directory matches only when
    // vbDirectory is passed. A missing path, a missing parent or an empty path gives an empty
    // string.
    QCOMPARE(Dir(env.path("dbLocal.mdb")), QString("dbLocal.mdb"));
    QCOMPARE(Dir(env.path("dbLocal.mdb"), FileSystem::vbDirectory), QString("dbLocal.mdb"));
    QCOMPARE(Dir(env.path("package")), QString());
    QCOMPARE(Dir(env.path("package"), FileSystem::vbDirectory), QString("package"));
    // Only checks that a path with a trailing slash still matches; the exact name returned is not
    // pinned down.
    QCOMPARE(Dir(env.path("package/"), FileSystem::vbDirectory).isEmpty(), false);
    QCOMPARE(Dir(env.path("missing"), FileSystem::vbDirectory), QString());
    QCOMPARE(Dir(env.path("missing/deeper")), QString());
    QCOMPARE(Dir(QString()), QString());
}

void TestPlatform::mkDir()
{
    TestEnv env;
    FileSystem::MkDir(env.path("temp"));
    QVERIFY(QFileInfo(env.path("temp")).isDir());
    // An existing directory gives PathFileAccessError. A missing parent gives PathNotFound, and
    // the check after it shows no parent directories are created.
    QCOMPARE(ErrorNumberOf([&] { FileSystem::MkDir(env.path("temp")); }),
             ErrNo::PathFileAccessError);
    QCOMPARE(ErrorNumberOf([&] { FileSystem::MkDir(env.path("no/Repository")); }),
             ErrNo::PathNotFound);
    QVERIFY(!QFileInfo::exists(env.path("no")));
}

void TestPlatform::fileCopyReplaces()
{
    TestEnv env;
    // One differing byte at 12345 exposes a shifted or partial copy. The larger 500000-byte
    // destination shows the copy must truncate rather than overwrite in place.
    QByteArray big(300000, 'p');
    big[12345] = 'q';
    WriteTestFile(env.path("src.mdb"), big);
    WriteTestFile(env.path("dst.mdb"), QByteArray(500000, 'o'));
    FileSystem::FileCopy(env.path("src.mdb"), env.path("dst.mdb"));
    QCOMPARE(ReadTestFile(env.path("dst.mdb")), big);
    QCOMPARE(ReadTestFile(env.path("src.mdb")), big);
}

void TestPlatform::fileCopyErrors()
{
    TestEnv env;
    WriteTestFile(env.path("src.mdb"), "template");
    WriteTestFile(env.path("old.mdb"), "old");
    QCOMPARE(
        ErrorNumberOf([&] { FileSystem::FileCopy(env.path("none.mdb"), env.path("old.mdb")); }),
        ErrNo::FileNotFound);
    // A failed copy leaves the existing destination as it was.
    QCOMPARE(ReadTestFile(env.path("old.mdb")), QByteArray("old"));
    QCOMPARE(
        ErrorNumberOf([&] { FileSystem::FileCopy(env.path("src.mdb"), env.path("no/x.mdb")); }),
        ErrNo::PathNotFound);
    // A copy onto itself would empty the file before reading it.
    QCOMPARE(
        ErrorNumberOf([&] { FileSystem::FileCopy(env.path("src.mdb"), env.path("./src.mdb")); }),
        ErrNo::PathFileAccessError);
    QCOMPARE(ReadTestFile(env.path("src.mdb")), QByteArray("template"));
}

void TestPlatform::fileCopyReadOnlyDirectory()
{
    TestEnv env;
    WriteTestFile(env.path("src.mdb"), "template");
    QDir().mkpath(env.path("ro"));
    // Tries a read-only tmpfs. If it cannot be mounted, it falls back to removing the owner's
    // write bit, which root ignores, so the test is skipped for root.
    ScratchMount readOnly(env.path("ro"), "ro,size=64k");
    if (!readOnly.ok()) {
        if (::geteuid() == 0)
            QSKIP("running as root without the right to mount: permission bits are not enforced");
        QVERIFY(QFile::setPermissions(env.path("ro"), QFile::ReadOwner | QFile::ExeOwner));
    }
    QCOMPARE(
        ErrorNumberOf([&] { FileSystem::FileCopy(env.path("src.mdb"), env.path("ro/x.mdb")); }),
        ErrNo::PermissionDenied);
    QVERIFY(!QFileInfo::exists(env.path("ro/x.mdb")));
    // Gives write permission back to the owner, undoing the fallback above.
    QFile::setPermissions(env.path("ro"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestPlatform::fileCopyFailureLeavesNoFile()
{
    TestEnv env;
    WriteTestFile(env.path("src.mdb"), QByteArray(100000, 'p'));
    // Every write to /dev/full fails with "no space left".
    QVERIFY(QFile::link("/dev/full", env.path("full.mdb")));
    QCOMPARE(
        ErrorNumberOf([&] { FileSystem::FileCopy(env.path("src.mdb"), env.path("full.mdb")); }),
        ErrNo::DiskFull);
    QVERIFY(!QFileInfo(env.path("full.mdb")).isSymLink());
    QVERIFY(!QFileInfo::exists(env.path("full.mdb")));
}

void TestPlatform::fileCopyNew()
{
    TestEnv env;
    WriteTestFile(env.path("src.mdb"), "template");
    WriteTestFile(env.path("taken.mdb"), "taken");
    ::umask(022);
    FileSystem::FileCopyNew(env.path("src.mdb"), env.path("new.mdb"));
    QCOMPARE(ReadTestFile(env.path("new.mdb")), QByteArray("template"));
    struct stat st = {};
    QCOMPARE(::stat(QFile::encodeName(env.path("new.mdb")).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0600));
    // An existing target gives FileAlreadyExists and its content stays "taken"; a missing
    // directory gives PathNotFound.
    QCOMPARE(
        ErrorNumberOf([&] { FileSystem::FileCopyNew(env.path("src.mdb"), env.path("taken.mdb")); }),
        ErrNo::FileAlreadyExists);
    QCOMPARE(ReadTestFile(env.path("taken.mdb")), QByteArray("taken"));
    QCOMPARE(ErrorNumberOf(
                 [&] { FileSystem::FileCopyNew(env.path("src.mdb"), env.path("none/new.mdb")); }),
             ErrNo::PathNotFound);
}

void TestPlatform::fileCopyNewWithoutHardLinks_data()
{
    // The errno values the hook makes the steps fail with (0: the step runs).
    QTest::addColumn<int>("linkError");
    QTest::addColumn<int>("renameError");
    // Every row makes Link fail; a non-zero rename error makes Rename fail as well. In all rows
    // the copy must still succeed, with each step tried exactly once.
    QTest::newRow("no hard links (FAT)") << EPERM << 0;
    QTest::newRow("links not supported") << EOPNOTSUPP << 0;
    QTest::newRow("too many links") << EMLINK << 0;
    QTest::newRow("neither links nor an exclusive rename") << EPERM << EINVAL;
    QTest::newRow("an old kernel without the rename") << EXDEV << ENOSYS;
}

void TestPlatform::fileCopyNewWithoutHardLinks()
{
    QFETCH(int, linkError);
    QFETCH(int, renameError);
    TestEnv env;
    QDir().mkpath(env.path("data"));
    QByteArray bytes(200000, 'p');
    bytes[150000] = 'q';
    WriteTestFile(env.path("src.mdb"), bytes);
    WriteTestFile(env.path("data/taken.mdb"), "taken");
    QList<FileSystem::PublishStep> steps;
    // Records each step the copy reaches and returns the simulated errno for it.
    FileSystem::setPublishHook([&](FileSystem::PublishStep step) {
        steps << step;
        return step == FileSystem::PublishStep::Link ? linkError : renameError;
    });
    ::umask(022);

    FileSystem::FileCopyNew(env.path("src.mdb"), env.path("data/new.mdb"));
    // Exactly Link then Rename, once each, in that order.
    QCOMPARE(steps, (QList{FileSystem::PublishStep::Link, FileSystem::PublishStep::Rename}));
    QCOMPARE(ReadTestFile(env.path("data/new.mdb")), bytes);
    struct stat st = {};
    // lstat, so a symlink left at the name would fail the S_ISREG check.
    QCOMPARE(::lstat(QFile::encodeName(env.path("data/new.mdb")).constData(), &st), 0);
    QVERIFY(S_ISREG(st.st_mode));
    QCOMPARE(st.st_mode & 07777, mode_t(0600));

    // A name that is taken is never replaced, and nothing is left behind.
    QCOMPARE(ErrorNumberOf(
                 [&] { FileSystem::FileCopyNew(env.path("src.mdb"), env.path("data/taken.mdb")); }),
             ErrNo::FileAlreadyExists);
    QCOMPARE(ReadTestFile(env.path("data/taken.mdb")), QByteArray("taken"));
    // Hidden entries are listed too, so a dot-named temporary left behind would show up here.
    QCOMPARE(
        QDir(env.path("data")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        (QStringList{"new.mdb", "taken.mdb"}));
}

void TestPlatform::fileCopyNewRewriteThatRunsOutOfSpace()
{
    TestEnv env;
    QDir().mkpath(env.path("stick"));
    WriteTestFile(env.path("src.mdb"), QByteArray(150000, 'p'));
    // Room for the temporary copy but not for writing it a second time.
    ScratchMount stick(env.path("stick"), "size=256k");
    if (!stick.ok())
        QSKIP(qPrintable("a small medium is a tmpfs, which cannot be mounted here: " +
                         stick.error()));
    // The same failures as the "neither links nor an exclusive rename" row, to force that path.
    FileSystem::setPublishHook([](FileSystem::PublishStep step) {
        return step == FileSystem::PublishStep::Link ? EPERM : EINVAL;
    });
    // The failure must surface as DiskFull, and the empty listing below shows that nothing is left
    // on the medium.
    QCOMPARE(ErrorNumberOf(
                 [&] { FileSystem::FileCopyNew(env.path("src.mdb"), env.path("stick/new.mdb")); }),
             ErrNo::DiskFull);
    QCOMPARE(
        QDir(env.path("stick")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList());
}

void TestPlatform::killAndFileLen()
{
    TestEnv env;
    // FileLen is checked on a size above a megabyte and on an empty file.
    WriteTestFile(env.path("pkg.mdb"), QByteArray(1400001, 'x'));
    QCOMPARE(FileSystem::FileLen(env.path("pkg.mdb")), std::int64_t(1400001));
    WriteTestFile(env.path("empty.mdb"), "");
    QCOMPARE(FileSystem::FileLen(env.path("empty.mdb")), std::int64_t(0));
    FileSystem::Kill(env.path("pkg.mdb"));
    QVERIFY(!QFileInfo::exists(env.path("pkg.mdb")));
    QCOMPARE(ErrorNumberOf([&] { FileSystem::Kill(env.path("pkg.mdb")); }), ErrNo::FileNotFound);
    QCOMPARE(ErrorNumberOf([&] { FileSystem::FileLen(env.path("pkg.mdb")); }), ErrNo::FileNotFound);
    QDir().mkpath(env.path("dir"));
    // Kill on a directory reports FileNotFound and leaves the directory in place.
    QCOMPARE(ErrorNumberOf([&] { FileSystem::Kill(env.path("dir")); }), ErrNo::FileNotFound);
    QVERIFY(QFileInfo(env.path("dir")).isDir());
}

// ---- message box ----------------------------------------------------------

void TestPlatform::messageBoxQueueAndHistory()
{
    TestEnv env;
    int backendCalls = 0;
    // Counts calls, so the test can show that queued answers bypass the backend.
    MessageBox::setBackend([&](const QString&, int, const QString&) {
        ++backendCalls;
        return MessageBox::vbOK;
    });
    // Queued answers are served first, in the order queued, without calling the backend. The
    // history still records every call, and a call without a title gets the default title.
    MessageBox::queueAnswer(MessageBox::vbNo);
    MessageBox::queueAnswer(MessageBox::vbYes);
    QCOMPARE(MessageBox::MsgBox("Are you sure?", 52), MessageBox::vbNo);
    QCOMPARE(MessageBox::MsgBox("Again?", 52, "Other title"), MessageBox::vbYes);
    QCOMPARE(backendCalls, 0);
    QCOMPARE(MessageBox::MsgBox("Done", 48), MessageBox::vbOK); // queue empty: the backend
    QCOMPARE(backendCalls, 1);
    const auto& shown = MessageBox::history();
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown[0].text, QString("Are you sure?"));
    QCOMPARE(shown[0].style, 52);
    QCOMPARE(shown[0].title, QString("QTM Database Assistant Wizard"));
    QCOMPARE(shown[1].title, QString("Other title"));
    QCOMPARE(shown[2].style, 48);
    MessageBox::clearHistory();
    QVERIFY(MessageBox::history().isEmpty());
}

void TestPlatform::messageBoxWithoutBackend()
{
    TestEnv env;
    // With no backend the answer depends on the style: 48 and 0 give vbOK, 52 gives vbNo. Every
    // call is still recorded.
    QCOMPARE(MessageBox::MsgBox("Fatal", 48), MessageBox::vbOK);
    QCOMPARE(MessageBox::MsgBox("Quit?", 52), MessageBox::vbNo);
    QCOMPARE(MessageBox::MsgBox("About", 0), MessageBox::vbOK);
    QCOMPARE(MessageBox::history().size(), 3);
}

void TestPlatform::widgetMessageBox_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("press"); // a button's text, or "Esc"
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttons");
    // Button texts include the '&' mnemonic as QMessageBox reports them. Esc gives the same answer
    // as No on a Yes/No box and the same as OK on an OK-only box.
    const int yesNo = QMessageBox::Yes | QMessageBox::No;
    QTest::newRow("52 Yes") << 52 << "&Yes" << 6 << int(QMessageBox::Warning) << yesNo;
    QTest::newRow("52 No") << 52 << "&No" << 7 << int(QMessageBox::Warning) << yesNo;
    QTest::newRow("52 Esc") << 52 << "Esc" << 7 << int(QMessageBox::Warning) << yesNo;
    QTest::newRow("48 OK") << 48 << "OK" << 1 << int(QMessageBox::Warning) << int(QMessageBox::Ok);
    QTest::newRow("48 Esc") << 48 << "Esc" << 1 << int(QMessageBox::Warning)
                            << int(QMessageBox::Ok);
    QTest::newRow("0 OK") << 0 << "OK" << 1 << int(QMessageBox::NoIcon) << int(QMessageBox::Ok);
}

void TestPlatform::widgetMessageBox()
{
    QFETCH(int, style);
    QFETCH(QString, press);
    QFETCH(int, expected);
    QFETCH(int, icon);
    QFETCH(int, buttons);
    TestEnv env;
    // Makes the widget box the backend for MsgBox; cleanup removes it again.
    WidgetMessageBox::Install();

    QString seenText;
    QString seenTitle;
    int seenIcon = -1;
    int seenButtons = 0;
    // MsgBox blocks in the box's modal loop, and this timer fires inside that loop to inspect the
    // box and press a button.
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The box may not exist yet or not be shown on early ticks, so the timer just tries again
        // on the next one.
        if (!box || !box->isVisible())
            return;
        // Stopped first, so a later tick cannot act on the same box again while it closes.
        poll.stop();
        seenText = box->text();
        seenTitle = box->windowTitle();
        seenIcon = box->icon();
        seenButtons = box->standardButtons();
        if (press == "Esc") {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == press)
                button->click();
        }
    });
    poll.start();
    // After 10 s any modal box is closed, so a box nobody answered ends the wait instead of
    // hanging the run.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    connect(&giveUp, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    giveUp.start(10000);

    // The message uses a bare CR, and the box is expected to show it as '\n'.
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

// ---- process end ----------------------------------------------------------

void TestPlatform::endNowEndsAtOnce_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("crashes");
    QTest::addColumn<int>("status");
    // Status 0 is expected as exit code 1 and status 3 as 3. In the crash row the exit code is not
    // checked.
    QTest::newRow("status 0 becomes 1") << "status-0" << false << 1;
    QTest::newRow("status kept") << "status-3" << false << 3;
    QTest::newRow("handler that returns: aborted") << "handler-returns" << true << 0;
}

void TestPlatform::endNowEndsAtOnce()
{
    QFETCH(QString, mode);
    QFETCH(bool, crashes);
    QFETCH(int, status);
    QTemporaryDir marks;
    QProcess child;
    // Runs this same executable again; main sees "--end-now" and runs endNowChild with the mode
    // and mark directory.
    child.start(QCoreApplication::applicationFilePath(), {"--end-now", mode, marks.path()});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus() == QProcess::CrashExit, crashes);
    if (!crashes) {
        QCOMPARE(child.exitCode(), status);
        // Exactly the buffered text and nothing after it.
        QCOMPARE(child.readAllStandardOutput(), QByteArray("said before the end"));
    }
    QVERIFY(QFileInfo::exists(marks.path() + "/before"));
    // Checked in every row, the crash row included: no code after EndNow ran, no destructor ran
    // and no atexit handler ran.
    for (const char* never : {"after", "destructor", "atexit"})
        QVERIFY2(!QFileInfo::exists(marks.path() + "/" + never), never);
}

// ---- clock ----------------------------------------------------------------

void TestPlatform::clockSource()
{
    TestEnv env;
    const QDateTime fixed(QDate(2026, 12, 5), QTime(23, 59, 58));
    // The source captures fixed by reference, so it is reset below while fixed is still in scope.
    Clock::setSource([&] { return fixed; });
    QCOMPARE(Clock::Now(), fixed);
    Clock::setSource({});
    // Up to 5 seconds of slack between the two reads of the real clock.
    const qint64 drift = std::abs(Clock::Now().secsTo(QDateTime::currentDateTime()));
    QVERIFY(drift < 5);
}

// ---- event pump -----------------------------------------------------------

namespace {
// Counts QEvent::User events and accepts them; every other event goes to QObject.
class EventCounter : public QObject
{
public:
    int count = 0;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User) {
            ++count;
            return true;
        }
        return QObject::event(e);
    }
};
} // namespace

void TestPlatform::doEventsProcessesPostedEvents()
{
    EventCounter counter;
    // postEvent only queues the event, so the count stays 0 until DoEvents dispatches it.
    QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
    QCOMPARE(counter.count, 0);
    EventPump::DoEvents();
    QCOMPARE(counter.count, 1);
}

int main(int argc, char** argv)
{
    // Checked before QApplication is built, so the child never creates an application or runs the
    // tests.
    if (argc == 4 && std::strcmp(argv[1], "--end-now") == 0)
        return endNowChild(argv[2], argv[3]);
    QApplication app(argc, argv);
    TestPlatform test;
    // Runs the private slots in declaration order, calling each _data function before its test.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_platform.moc"
