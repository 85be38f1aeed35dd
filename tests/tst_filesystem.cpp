/*
 * Tests FileSystem's directory lookup, directory creation, copying, length and deletion calls
 * against files in a TestEnv directory, checking both the bytes left on disk and the ErrNo each
 * failure raises, read through ErrorNumberOf. Publish hooks let a test make the Link and Rename
 * steps of FileCopyNew fail with a chosen errno, so that its fallback paths run on any file
 * system. ScratchMount supplies read-only or very small media; tests that need one skip when it
 * cannot be mounted.
 */
#include "ScratchMount.h"
#include "TestSupport.h"

#include "platform/FileSystem.h"
#include "runtime/AppError.h"

#include <QtTest>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

class TestFileSystem : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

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
};

// QtTest runs this after every test function, so a failing hook set by one test never reaches the
// next.
void TestFileSystem::cleanup()
{
    FileSystem::setPublishHook({});
    FileSystem::setFlushHook({});
}

// ---- file system ----------------------------------------------------------

void TestFileSystem::dirFilesAndDirectories()
{
    TestEnv env;
    WriteTestFile(env.path("dbLocal.mdb"), "x");
    QDir().mkpath(env.path("package"));
    using FileSystem::Dir;
    // Dir returns the bare name of an existing file, whether or not vbDirectory is given, but
    // names a directory only when vbDirectory is given; missing paths and an empty path give an
    // empty string.
    QCOMPARE(Dir(env.path("dbLocal.mdb")), QString("dbLocal.mdb"));
    QCOMPARE(Dir(env.path("dbLocal.mdb"), FileSystem::vbDirectory), QString("dbLocal.mdb"));
    QCOMPARE(Dir(env.path("package")), QString());
    QCOMPARE(Dir(env.path("package"), FileSystem::vbDirectory), QString("package"));
    // A trailing slash still finds the directory.
    QCOMPARE(Dir(env.path("package/"), FileSystem::vbDirectory).isEmpty(), false);
    QCOMPARE(Dir(env.path("missing"), FileSystem::vbDirectory), QString());
    QCOMPARE(Dir(env.path("missing/deeper")), QString());
    QCOMPARE(Dir(QString()), QString());
}

void TestFileSystem::mkDir()
{
    TestEnv env;
    FileSystem::MkDir(env.path("temp"));
    QVERIFY(QFileInfo(env.path("temp")).isDir());
    // A second MkDir on the same name raises PathFileAccessError; a missing parent raises
    // PathNotFound and, as the next check shows, is not created.
    QCOMPARE(ErrorNumberOf([&] { FileSystem::MkDir(env.path("temp")); }),
             ErrNo::PathFileAccessError);
    QCOMPARE(ErrorNumberOf([&] { FileSystem::MkDir(env.path("no/Repository")); }),
             ErrNo::PathNotFound);
    QVERIFY(!QFileInfo::exists(env.path("no")));
}

void TestFileSystem::fileCopyReplaces()
{
    TestEnv env;
    QByteArray big(300000, 'p');
    // The one differing byte catches a copy that drops or misplaces a block, and the larger old
    // destination (500000 bytes) checks that its tail is cut off.
    big[12345] = 'q';
    WriteTestFile(env.path("src.mdb"), big);
    WriteTestFile(env.path("dst.mdb"), QByteArray(500000, 'o'));
    FileSystem::FileCopy(env.path("src.mdb"), env.path("dst.mdb"));
    QCOMPARE(ReadTestFile(env.path("dst.mdb")), big);
    QCOMPARE(ReadTestFile(env.path("src.mdb")), big);
}

void TestFileSystem::fileCopyErrors()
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

void TestFileSystem::fileCopyReadOnlyDirectory()
{
    TestEnv env;
    WriteTestFile(env.path("src.mdb"), "template");
    QDir().mkpath(env.path("ro"));
    // If the read-only mount fails, removing the write bit stands in for it; root ignores
    // permission bits, so that fallback cannot work as root.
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
    // Gives the owner back the write bit that the fallback removed.
    QFile::setPermissions(env.path("ro"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestFileSystem::fileCopyFailureLeavesNoFile()
{
    TestEnv env;
    WriteTestFile(env.path("src.mdb"), QByteArray(100000, 'p'));
    // Every write to /dev/full fails with "no space left".
    QVERIFY(QFile::link("/dev/full", env.path("full.mdb")));
    QCOMPARE(
        ErrorNumberOf([&] { FileSystem::FileCopy(env.path("src.mdb"), env.path("full.mdb")); }),
        ErrNo::DiskFull);
    // After the DiskFull failure the destination name is gone entirely, the symlink included.
    QVERIFY(!QFileInfo(env.path("full.mdb")).isSymLink());
    QVERIFY(!QFileInfo::exists(env.path("full.mdb")));
}

void TestFileSystem::fileCopyNew()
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
    QCOMPARE(
        ErrorNumberOf([&] { FileSystem::FileCopyNew(env.path("src.mdb"), env.path("taken.mdb")); }),
        ErrNo::FileAlreadyExists);
    // A refused copy leaves the taken file's content unchanged.
    QCOMPARE(ReadTestFile(env.path("taken.mdb")), QByteArray("taken"));
    QCOMPARE(ErrorNumberOf(
                 [&] { FileSystem::FileCopyNew(env.path("src.mdb"), env.path("none/new.mdb")); }),
             ErrNo::PathNotFound);
}

void TestFileSystem::fileCopyNewWithoutHardLinks_data()
{
    // The errno values the hook makes the steps fail with (0: the step runs).
    QTest::addColumn<int>("linkError");
    QTest::addColumn<int>("renameError");
    QTest::newRow("no hard links (FAT)") << EPERM << 0;
    QTest::newRow("links not supported") << EOPNOTSUPP << 0;
    QTest::newRow("too many links") << EMLINK << 0;
    // Both steps fail here, so FileCopyNew has to publish the file in yet another way.
    QTest::newRow("neither links nor an exclusive rename") << EPERM << EINVAL;
    QTest::newRow("an old kernel without the rename") << EXDEV << ENOSYS;
}

void TestFileSystem::fileCopyNewWithoutHardLinks()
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
    // Records each step in order and returns linkError for Link and renameError for any other
    // step; a return of 0 lets the step run.
    FileSystem::setPublishHook([&](FileSystem::PublishStep step) {
        steps << step;
        return step == FileSystem::PublishStep::Link ? linkError : renameError;
    });
    ::umask(022);

    FileSystem::FileCopyNew(env.path("src.mdb"), env.path("data/new.mdb"));
    // In every row, Link is tried first and Rename second, and no other step reaches the hook.
    QCOMPARE(steps, (QList{FileSystem::PublishStep::Link, FileSystem::PublishStep::Rename}));
    QCOMPARE(ReadTestFile(env.path("data/new.mdb")), bytes);
    struct stat st = {};
    // lstat, unlike stat, does not follow links, so S_ISREG shows the published name is a plain
    // file and not a link.
    QCOMPARE(::lstat(QFile::encodeName(env.path("data/new.mdb")).constData(), &st), 0);
    QVERIFY(S_ISREG(st.st_mode));
    QCOMPARE(st.st_mode & 07777, mode_t(0600));

    // A name that is taken is never replaced, and nothing is left behind.
    QCOMPARE(ErrorNumberOf(
                 [&] { FileSystem::FileCopyNew(env.path("src.mdb"), env.path("data/taken.mdb")); }),
             ErrNo::FileAlreadyExists);
    QCOMPARE(ReadTestFile(env.path("data/taken.mdb")), QByteArray("taken"));
    // Neither the successful copy nor the refused one leaves a temporary file in the directory.
    QCOMPARE(
        QDir(env.path("data")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        (QStringList{"new.mdb", "taken.mdb"}));
}

void TestFileSystem::fileCopyNewRewriteThatRunsOutOfSpace()
{
    TestEnv env;
    QDir().mkpath(env.path("stick"));
    WriteTestFile(env.path("src.mdb"), QByteArray(150000, 'p'));
    // Room for the temporary copy but not for writing it a second time.
    ScratchMount stick(env.path("stick"), "size=256k");
    if (!stick.ok())
        QSKIP(qPrintable("a small medium is a tmpfs, which cannot be mounted here: " +
                         stick.error()));
    // Failing Link with EPERM and Rename with EINVAL forces the path that rewrites the temporary
    // copy.
    FileSystem::setPublishHook([](FileSystem::PublishStep step) {
        return step == FileSystem::PublishStep::Link ? EPERM : EINVAL;
    });
    QCOMPARE(ErrorNumberOf(
                 [&] { FileSystem::FileCopyNew(env.path("src.mdb"), env.path("stick/new.mdb")); }),
             ErrNo::DiskFull);
    // After DiskFull the medium is empty, so the partly written files are removed.
    QCOMPARE(
        QDir(env.path("stick")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList());
}

void TestFileSystem::killAndFileLen()
{
    TestEnv env;
    WriteTestFile(env.path("pkg.mdb"), QByteArray(1400001, 'x'));
    // FileLen returns the size as a 64-bit integer; an empty file gives 0, not an error.
    QCOMPARE(FileSystem::FileLen(env.path("pkg.mdb")), std::int64_t(1400001));
    WriteTestFile(env.path("empty.mdb"), "");
    QCOMPARE(FileSystem::FileLen(env.path("empty.mdb")), std::int64_t(0));
    FileSystem::Kill(env.path("pkg.mdb"));
    QVERIFY(!QFileInfo::exists(env.path("pkg.mdb")));
    // Once the file is deleted, both Kill and FileLen raise FileNotFound.
    QCOMPARE(ErrorNumberOf([&] { FileSystem::Kill(env.path("pkg.mdb")); }), ErrNo::FileNotFound);
    QCOMPARE(ErrorNumberOf([&] { FileSystem::FileLen(env.path("pkg.mdb")); }), ErrNo::FileNotFound);
    QDir().mkpath(env.path("dir"));
    // Kill refuses a directory with FileNotFound and leaves it in place.
    QCOMPARE(ErrorNumberOf([&] { FileSystem::Kill(env.path("dir")); }), ErrNo::FileNotFound);
    QVERIFY(QFileInfo(env.path("dir")).isDir());
}

QTEST_GUILESS_MAIN(TestFileSystem)
#include "tst_filesystem.moc"
