#include "ScratchMount.h"
#include "TestSupport.h"

#include "platform/Drives.h"
#include "platform/FileSystem.h"
#include "platform/SettingsStore.h"
#include "runtime/AppError.h"

#include <QtTest>
#include <functional>
#include <sys/stat.h>

namespace {

// The error an action raised; number 0 when it raised none.
AppError ErrorOf(const std::function<void()>& action)
{
    // Only AppError is caught, so any other exception still propagates out of the test.
    try {
        action();
    } catch (const AppError& e) {
        return e;
    }
    // Number 0 with an empty description stands for "nothing raised", so a case expecting success
    // can compare against 0.
    return AppError(0, QString());
}

QStringList entries(const QString& directory)
{
    // System is included so that dangling links and named pipes are listed too; "." and ".." are
    // left out, so an empty directory gives an empty list.
    return QDir(directory).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
}

const QString PackageName = QStringLiteral("December052026a.mdb");
// Drive paths use a letter, a colon and a backslash, and that is the form the code under test
// parses.
const QString OnA = QStringLiteral("A:\\") + PackageName;

// One test's site: a package in the archive, drive A pointed at a directory
// of its own, and a file-system table of the test's own (empty at first).
struct DriveSite
{
    // env is declared first because members are initialised in declaration order, and package and
    // driveA are built from env.path.
    TestEnv env;
    QString package = env.path("December052026a.mdb");
    QString driveA = env.path("floppy0");
    // The package content, kept so that every copy can be compared with it byte for byte.
    QByteArray bytes;

    explicit DriveSite(int size = 150000)
    {
        bytes.resize(size);
        // The bytes follow a position-dependent pattern rather than one repeated value, so a
        // changed, missing or extra byte in a copy shows up as a difference.
        for (int i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((unsigned(i) * 7919u) >> 3);
        WriteTestFile(package, bytes);
        QDir().mkpath(driveA);
        // Saving A in the [Drives] section makes drive A a plain directory at driveA, as the
        // "directory" case in lettersResolve shows.
        SettingsStore::SaveSetting("QTM Assistant", "Drives", "A", driveA);
        // With no line in this table naming driveA as a mount point, drive A needs no medium;
        // tests that want a medium write their own table with setFstab.
        setFstab("");
    }
    ~DriveSite()
    {
        // Clearing the fstab path and the hook keeps one test's table and hook from reaching the
        // next test.
        Drives::setFstabPath(QString());
        FileSystem::setReadBackHook({});
    }
    void setFstab(const QByteArray& text)
    {
        WriteTestFile(env.path("fstab"), text);
        Drives::setFstabPath(env.path("fstab"));
    }
    // The host path where a copy to OnA is expected to land.
    QString onDrive() const { return driveA + "/" + PackageName; }
};

} // namespace

// Each private slot is one QtTest case; a slot ending in _data supplies rows to the slot of the
// same name.
class TestDrives : public QObject
{
    Q_OBJECT
private slots:
    void driveDirectories();
    void drivePathsMapToTheDirectory();
    void badDrivePaths_data();
    void badDrivePaths();
    void missingDirectoryIsDeviceUnavailable();
    void noMediumIsDiskNotReady_data();
    void noMediumIsDiskNotReady();
    void mountedMediumIsUsed();
    void fullMediumLeavesNoFile();
    void nameOnTheMediumIsReplacedNotFollowed_data();
    void nameOnTheMediumIsReplacedNotFollowed();
    void errorsCarryTheRunTimeDescriptions();
    void readOnlyMedium();
    void copyThatReadsBackDifferentIsRemoved_data();
    void copyThatReadsBackDifferentIsRemoved();
    void retryReplacesWhatAFailureLeft();
    void failureBeforeWritingLeavesEarlierFile();
    void lettersResolve();
    void withoutDiskServiceDefaultsNeedAMountedFloppy();
    void mediumIsMountedForACopyOnly();
};

void TestDrives::driveDirectories()
{
    TestEnv env;
    // With nothing saved, A and B fall back to the floppy directories, the letter is matched in
    // either case, and any other letter, or a blank, has no directory.
    QCOMPARE(Drives::DriveDirectory('A'), QString("/media/floppy0"));
    QCOMPARE(Drives::DriveDirectory('b'), QString("/media/floppy1"));
    QCOMPARE(Drives::DriveDirectory('C'), QString());
    QCOMPARE(Drives::DriveDirectory(' '), QString());
    // A saved setting overrides only its own letter and is kept as written, blank included. E has
    // no default, but a saved setting adds it, while B keeps its default.
    SettingsStore::SaveSetting("QTM Assistant", "Drives", "A", "/media/usb stick");
    SettingsStore::SaveSetting("QTM Assistant", "Drives", "E", "/media/usb1");
    QCOMPARE(Drives::DriveDirectory('a'), QString("/media/usb stick"));
    QCOMPARE(Drives::DriveDirectory('E'), QString("/media/usb1"));
    QCOMPARE(Drives::DriveDirectory('B'), QString("/media/floppy1"));
    // The same file holds the wallpaper choice.
    QCOMPARE(SettingsStore::SettingsFilePath(Drives::SettingsApplication),
             env.configHome() + "/QTM Assistant.ini");
}

void TestDrives::drivePathsMapToTheDirectory()
{
    DriveSite site;
    // The copy to the drive path ends up in driveA under the same name.
    FileSystem::FileCopy(site.package, OnA);
    QCOMPARE(ReadTestFile(site.onDrive()), site.bytes);
    QCOMPARE(FileSystem::Dir(OnA), PackageName);
    // The drive letter matches in lower case too; another name on the drive gives an empty result.
    QCOMPARE(FileSystem::Dir("a:\\" + PackageName), PackageName);
    QCOMPARE(FileSystem::Dir("A:\\other.mdb"), QString());
    QCOMPARE(FileSystem::FileLen(OnA), std::int64_t(site.bytes.size()));
    // A second copy over the existing file still succeeds.
    QVERIFY(FileSystem::FileCopyToDrive(site.package, OnA));
    FileSystem::Kill(OnA);
    QCOMPARE(entries(site.driveA), QStringList());
    // Once the file is gone, Kill raises FileNotFound instead of passing silently.
    QCOMPARE(ErrorNumberOf([] { FileSystem::Kill(OnA); }), ErrNo::FileNotFound);
    QCOMPARE(ReadTestFile(site.package), site.bytes);

    // Another letter that [Drives] names.
    QDir().mkpath(site.env.path("usb"));
    // A letter saved after the site was built is used by the very next copy.
    SettingsStore::SaveSetting("QTM Assistant", "Drives", "E", site.env.path("usb"));
    FileSystem::FileCopy(site.package, "E:\\" + PackageName);
    QCOMPARE(ReadTestFile(site.env.path("usb/") + PackageName), site.bytes);
}

void TestDrives::badDrivePaths_data()
{
    QTest::addColumn<QString>("destination");
    QTest::newRow("empty letter") << ":\\" + PackageName;
    QTest::newRow("blank letter") << " :\\" + PackageName;
    QTest::newRow("digit") << "1:\\" + PackageName;
    QTest::newRow("no name") << QString("A:\\");
    QTest::newRow("dot dot") << QString("A:\\..");
    // A name containing a slash would leave the drive directory, so it must be refused rather than
    // resolved.
    QTest::newRow("slash in name") << QString("A:\\../escaped.mdb");
    QTest::newRow("backslash in name") << QString("A:\\sub\\x.mdb");
    // This path looks like a directory written with a trailing backslash; it too is a bad name,
    // not a directory.
    QTest::newRow("directory written with a backslash") << QString("C:\\SiteData\\");
}

void TestDrives::badDrivePaths()
{
    QFETCH(QString, destination);
    DriveSite site;
    QCOMPARE(ErrorNumberOf([&] { FileSystem::FileCopy(site.package, destination); }),
             ErrNo::BadFileName);
    QCOMPARE(ErrorNumberOf([&] { FileSystem::FileCopyToDrive(site.package, destination); }),
             ErrNo::BadFileName);
    QCOMPARE(ErrorNumberOf([&] { FileSystem::FileLen(destination); }), ErrNo::BadFileName);
    // Dir never raises: such a path names nothing.
    QString found = "not asked";
    QCOMPARE(ErrorNumberOf([&] { found = FileSystem::Dir(destination, FileSystem::vbDirectory); }),
             0);
    QCOMPARE(found, QString());
    QCOMPARE(ErrorNumberOf([&] { FileSystem::Kill(destination); }), ErrNo::BadFileName);
    QCOMPARE(entries(site.driveA), QStringList());
    // "../escaped.mdb" would have landed in the env root, next to driveA, so its absence shows
    // nothing escaped.
    QCOMPARE(entries(site.env.root()).contains("escaped.mdb"), false);
}

void TestDrives::missingDirectoryIsDeviceUnavailable()
{
    DriveSite site;
    SettingsStore::SaveSetting("QTM Assistant", "Drives", "B", site.env.path("no-such-dir"));
    const QString onB = "B:\\" + PackageName;
    // B points at a missing directory, while C has no setting and no default; both must give
    // DeviceUnavailable for copy and Kill, and an empty Dir.
    for (const QString& destination : {onB, "C:\\" + PackageName}) {
        QCOMPARE(ErrorNumberOf([&] { FileSystem::FileCopy(site.package, destination); }),
                 ErrNo::DeviceUnavailable);
        QCOMPARE(FileSystem::Dir(destination), QString());
        QCOMPARE(ErrorNumberOf([&] { FileSystem::Kill(destination); }), ErrNo::DeviceUnavailable);
    }
    // A failed copy does not create the missing directory.
    QVERIFY(!QFileInfo::exists(site.env.path("no-such-dir")));
    // Only a drive path is a destination on a drive.
    QCOMPARE(
        ErrorNumberOf([&] { FileSystem::FileCopyToDrive(site.package, site.env.path("x.mdb")); }),
        ErrNo::BadFileName);
}

void TestDrives::noMediumIsDiskNotReady_data()
{
    QTest::addColumn<QString>("driveBelow"); // the drive's directory, under the mount point
    // The drive's directory is either the mount point itself or a directory below it.
    QTest::newRow("the mount point") << QString();
    QTest::newRow("below the mount point") << QString("/sub");
}

void TestDrives::noMediumIsDiskNotReady()
{
    QFETCH(QString, driveBelow);
    DriveSite site;
    // Debian's floppy line, with a blank in the mount point as fstab writes it.
    const QString mountPoint = site.env.path("floppy drive");
    QDir().mkpath(mountPoint + driveBelow);
    // fstab writes a blank inside a mount point as the octal escape \040, so the table must be
    // decoded before the paths are compared.
    const QByteArray escaped = QFile::encodeName(mountPoint).replace(" ", "\\040");
    // The cdrom line names another mount point, which must not match drive A.
    site.setFstab("# <file system> <mount point> <type> <options> <dump> <pass>\n"
                  "/dev/sr0 /media/cdrom0 udf,iso9660 user,noauto 0 0\n"
                  "/dev/fd0 " +
                  escaped + " auto rw,user,noauto 0 0\n");
    SettingsStore::SaveSetting("QTM Assistant", "Drives", "A", mountPoint + driveBelow);
    // A file on the machine's own disk under the mount point is not on any medium.
    WriteTestFile(mountPoint + driveBelow + "/" + PackageName, "left on the disk");

    // Because the fstab line names the mount point and nothing is mounted there, every operation
    // reports DiskNotReady instead of using the directory on the host disk.
    QCOMPARE(ErrorNumberOf([&] { FileSystem::FileCopy(site.package, OnA); }), ErrNo::DiskNotReady);
    QCOMPARE(ErrorNumberOf([&] { FileSystem::FileCopyToDrive(site.package, OnA); }),
             ErrNo::DiskNotReady);
    QCOMPARE(FileSystem::Dir(OnA), QString());
    QCOMPARE(ErrorNumberOf([] { FileSystem::Kill(OnA); }), ErrNo::DiskNotReady);
    // The host-disk file is neither replaced nor deleted, and it stays the directory's only entry.
    QCOMPARE(ReadTestFile(mountPoint + driveBelow + "/" + PackageName),
             QByteArray("left on the disk"));
    QCOMPARE(entries(mountPoint + driveBelow), QStringList{PackageName});
}

void TestDrives::mountedMediumIsUsed()
{
    DriveSite site;
    site.setFstab("/dev/sdb1 " + QFile::encodeName(site.driveA) + " vfat rw,user,noauto 0 0\n");
    // driveA is named in fstab but not yet mounted, so the copy is refused.
    QCOMPARE(ErrorNumberOf([&] { FileSystem::FileCopy(site.package, OnA); }), ErrNo::DiskNotReady);
    // A 1 MiB tmpfs mounted on driveA plays the medium; from here on the same drive path must
    // work.
    ScratchMount medium(site.driveA, "size=1m");
    if (!medium.ok())
        QSKIP(qPrintable("cannot mount a tmpfs here: " + medium.error()));
    QVERIFY(FileSystem::FileCopyToDrive(site.package, OnA));
    QCOMPARE(FileSystem::Dir(OnA), PackageName);
    QCOMPARE(ReadTestFile(site.onDrive()), site.bytes);
}

void TestDrives::fullMediumLeavesNoFile()
{
    DriveSite site(300000);
    // A 64 KiB tmpfs cannot hold the 300000-byte package, so the copy must run out of space.
    ScratchMount medium(site.driveA, "size=64k");
    if (!medium.ok())
        QSKIP(qPrintable("a full medium is a small tmpfs, which cannot be mounted here: " +
                         medium.error()));
    // A file already on the medium under the package's name, left by an earlier copy.
    WriteTestFile(site.onDrive(), "an earlier attempt");
    // After DiskFull, neither a partial copy nor the earlier file remains on the medium, and the
    // source is untouched.
    QCOMPARE(ErrorNumberOf([&] { FileSystem::FileCopy(site.package, OnA); }), ErrNo::DiskFull);
    QCOMPARE(FileSystem::Dir(OnA), QString());
    QCOMPARE(entries(site.driveA), QStringList());
    QCOMPARE(ReadTestFile(site.package), site.bytes);
}

void TestDrives::nameOnTheMediumIsReplacedNotFollowed_data()
{
    QTest::addColumn<QString>("entry"); // what has the package's name on the medium
    QTest::newRow("link to a file of the machine") << "outside";
    QTest::newRow("link to the package being copied") << "package";
    // /dev/full fails every write for lack of space, so following this link would turn the copy
    // into an error.
    QTest::newRow("link to a device") << "/dev/full";
    QTest::newRow("link to nothing") << "dangling";
    QTest::newRow("named pipe") << "fifo";
}

void TestDrives::nameOnTheMediumIsReplacedNotFollowed()
{
    QFETCH(QString, entry);
    DriveSite site;
    const QString outside = site.env.path("machine.cfg");
    WriteTestFile(outside, "a file of the machine");
    // A named pipe is made with mkfifo and mode 0600; every other row places a symbolic link at
    // the package's name.
    if (entry == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(site.onDrive()).constData(), 0600), 0);
    else if (entry == "outside")
        QVERIFY(QFile::link(outside, site.onDrive()));
    else if (entry == "package")
        QVERIFY(QFile::link(site.package, site.onDrive()));
    else if (entry == "dangling")
        QVERIFY(QFile::link(site.env.path("gone"), site.onDrive()));
    else
        QVERIFY(QFile::link(entry, site.onDrive()));

    // The copy succeeds whichever entry was in the way.
    QVERIFY(FileSystem::FileCopyToDrive(site.package, OnA));
    const QFileInfo copy(site.onDrive());
    // The name now holds a regular file with the package bytes, so the entry was replaced rather
    // than written through.
    QVERIFY(!copy.isSymLink());
    QVERIFY(copy.isFile());
    QCOMPARE(ReadTestFile(site.onDrive()), site.bytes);
    // The targets of the links keep their content, and the dangling target is not created.
    QCOMPARE(ReadTestFile(outside), QByteArray("a file of the machine"));
    QCOMPARE(ReadTestFile(site.package), site.bytes);
    QVERIFY(!QFileInfo::exists(site.env.path("gone")));
    // Only the package's name is left on the drive, with no temporary file beside it.
    QCOMPARE(entries(site.driveA), QStringList{PackageName});
}

void TestDrives::errorsCarryTheRunTimeDescriptions()
{
    DriveSite site;
    // B points at a missing directory (68), and D is listed in fstab but not mounted (71).
    SettingsStore::SaveSetting("QTM Assistant", "Drives", "B", site.env.path("no-such-dir"));
    const QString notMounted = site.env.path("floppy1");
    QDir().mkpath(notMounted);
    site.setFstab("/dev/fd1 " + QFile::encodeName(notMounted) + " auto rw,user,noauto 0 0\n");
    SettingsStore::SaveSetting("QTM Assistant", "Drives", "D", notMounted);
    // taken.mdb already exists, for FileCopyNew (58), and full.mdb is a link to /dev/full, for the
    // disk-full case (61).
    WriteTestFile(site.env.path("taken.mdb"), "taken");
    QVERIFY(QFile::link("/dev/full", site.env.path("full.mdb")));

    using namespace FileSystem;
    const QString package = site.package;
    // Each case pairs an action with the number and description it must raise.
    const struct
    {
        std::function<void()> action;
        int number;
        const char* description;
    } cases[] = {
        {[] { FileCopy(QString(), " :\\x.mdb"); }, 52, "Bad file name or number"},
        {[&] { FileCopy(package, "A:\\"); }, 52, "Bad file name or number"},
        {[&] { Kill(site.env.path("none.mdb")); }, 53, "File not found"},
        {[&] { FileCopyNew(package, site.env.path("taken.mdb")); }, 58, "File already exists"},
        {[&] { FileCopy(package, site.env.path("full.mdb")); }, 61, "Disk full"},
        {[&] { FileCopy(package, "B:\\x.mdb"); }, 68, "Device unavailable"},
        {[&] { FileCopy(package, "D:\\x.mdb"); }, 71, "Disk not ready"},
        {[&] { MkDir(site.driveA); }, 75, "Path/File access error"},
        {[&] { FileCopy(package, package); }, 75, "Path/File access error"},
        {[&] { FileCopy(package, site.env.path("no/x.mdb")); }, 76, "Path not found"},
    };
    // Both the number and the exact description text are compared, case by case.
    for (const auto& c : cases) {
        const AppError e = ErrorOf(c.action);
        QCOMPARE(e.Number(), c.number);
        QCOMPARE(e.Description(), QString(c.description));
    }
}

void TestDrives::readOnlyMedium()
{
    DriveSite site;
    // A read-only tmpfs is the preferred way to make the medium refuse writes.
    ScratchMount medium(site.driveA, "ro,size=64k");
    if (!medium.ok()) {
        // Root ignores permission bits, so without a mount there is no way to produce the error,
        // and the test is skipped.
        if (::geteuid() == 0)
            QSKIP("running as root without the right to mount: permission bits are not enforced");
        // Otherwise the directory keeps only read and search permission for its owner.
        QVERIFY(QFile::setPermissions(site.driveA, QFile::ReadOwner | QFile::ExeOwner));
    }
    const AppError e = ErrorOf([&] { FileSystem::FileCopy(site.package, OnA); });
    // A refused write gives PermissionDenied and leaves no file behind.
    QCOMPARE(e.Number(), ErrNo::PermissionDenied);
    QCOMPARE(e.Description(), QString("Permission denied"));
    QCOMPARE(entries(site.driveA), QStringList());
    // Gives the owner write permission back after the fallback.
    QFile::setPermissions(site.driveA, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestDrives::copyThatReadsBackDifferentIsRemoved_data()
{
    // Each row names a fault that the hook puts into the written copy before it is read back.
    QTest::addColumn<QString>("fault");
    QTest::newRow("one byte changed") << "byte";
    QTest::newRow("cut short") << "short";
    QTest::newRow("one byte more") << "long";
    QTest::newRow("gone") << "gone";
}

void TestDrives::copyThatReadsBackDifferentIsRemoved()
{
    QFETCH(QString, fault);
    // With 200000 bytes, 199999 is the last byte, 100000 is half the file and 200000 is one past
    // the end.
    DriveSite site(200000);
    int hookRuns = 0;
    // The hook receives the path of the copy just written, and runs before the copy is read back
    // and compared.
    FileSystem::setReadBackHook([&](const QString& written) {
        ++hookRuns;
        QFile file(written);
        if (fault == "gone") {
            file.remove();
            return;
        }
        QVERIFY(file.open(QIODevice::ReadWrite));
        if (fault == "byte") {
            char c = 0;
            // The last byte is read and written back XORed with 0x55. Since 0x55 is not zero, the
            // new value always differs from the old one.
            file.seek(199999);
            file.getChar(&c);
            file.seek(199999);
            file.putChar(static_cast<char>(c ^ 0x55));
        } else if (fault == "short") {
            // Cuts the copy to its first 100000 bytes.
            file.resize(100000);
        } else {
            // Writing at offset 200000 adds a 201st thousandth... one byte past the original end.
            file.seek(200000);
            file.write("x", 1);
        }
    });
    // A copy that reads back differently makes FileCopyToDrive return false and is removed. The
    // hook running once shows the copy is not retried.
    QCOMPARE(FileSystem::FileCopyToDrive(site.package, OnA), false);
    QCOMPARE(hookRuns, 1);
    QCOMPARE(entries(site.driveA), QStringList());
    // Through FileCopy the caller sees it as a copy whose file is not there.
    QCOMPARE(ErrorNumberOf([&] { FileSystem::FileCopy(site.package, OnA); }), 0);
    QCOMPARE(FileSystem::Dir(OnA), QString());
    QCOMPARE(ReadTestFile(site.package), site.bytes);
    // With the hook cleared, the same copy succeeds.
    FileSystem::setReadBackHook({});
    QVERIFY(FileSystem::FileCopyToDrive(site.package, OnA));
    QCOMPARE(ReadTestFile(site.onDrive()), site.bytes);
}

void TestDrives::retryReplacesWhatAFailureLeft()
{
    DriveSite site;
    // A longer, different file of the same name: what an interrupted copy or an
    // older disk may hold.
    WriteTestFile(site.onDrive(), QByteArray(400000, 'z'));
    FileSystem::FileCopy(site.package, OnA);
    // The copy replaces the whole file, so no bytes of the longer file are left at its end.
    QCOMPARE(ReadTestFile(site.onDrive()), site.bytes);
}

void TestDrives::failureBeforeWritingLeavesEarlierFile()
{
    DriveSite site;
    WriteTestFile(site.onDrive(), "yesterday's package");
    // A missing source fails before the destination is touched, so the earlier file survives.
    QCOMPARE(ErrorNumberOf([&] { FileSystem::FileCopy(site.env.path("missing.mdb"), OnA); }),
             ErrNo::FileNotFound);
    QCOMPARE(ReadTestFile(site.onDrive()), QByteArray("yesterday's package"));
    // Copying the drive's file onto itself would empty it.
    QCOMPARE(ErrorNumberOf([&] { FileSystem::FileCopy(OnA, OnA); }), ErrNo::PathFileAccessError);
    QCOMPARE(ReadTestFile(site.onDrive()), QByteArray("yesterday's package"));
}

namespace {
RemovableMedia::Medium medium(const QString& device, const QString& uuid,
                              const QString& mountPoint = QString(),
                              const QString& flags = QString())
{
    // The flags are words: "system" sets hintSystem, "ignore" sets hintIgnore, and "nofs" clears
    // the file system. An empty mountPoint keeps the mount points that stick built.
    RemovableMedia::Medium m = RemovableMedia::FakeMedia::stick(device, "STICK", uuid);
    if (!mountPoint.isEmpty())
        m.mountPoints = {mountPoint};
    m.hintSystem = flags.contains("system");
    m.hintIgnore = flags.contains("ignore");
    if (flags.contains("nofs"))
        m.fileSystem.clear();
    return m;
}
} // namespace

void TestDrives::lettersResolve()
{
    using Kind = Drives::Target::Kind;
    // sdb is mounted and sdc is not; sda is the system disk, hidden is marked ignore, and bare has
    // no file system.
    const auto sdb = medium("/dev/sdb1", "1A2B-3C4D", "/media/op/STICK");
    const auto sdc = medium("/dev/sdc1", "5d962c4d-9f6e", QString());
    const auto sda = medium("/dev/sda1", "aaaa-0001", "/", "system");
    const auto hidden = medium("/dev/sdd1", "aaaa-0002", QString(), "ignore");
    const auto bare = medium("/dev/sde", "", QString(), "nofs");
    // noFloppy has no floppy mount points, while floppies has both of them.
    const QStringList noFloppy{"/", "/media/op/STICK"};
    const QStringList floppies{"/", "/media/floppy0", "/media/floppy1"};
    // A setting is a directory, trimmed, or "uuid:" plus an id matched in any case. With no
    // setting, a mounted floppy directory is used first; otherwise only removable media count,
    // ordered by device name, so sdb1 is A and sdc1 is B. Letters other than A and B need a
    // setting, or they get error 68.
    const struct
    {
        const char* name;
        char letter;
        QString setting;
        QList<RemovableMedia::Medium> media;
        QStringList mounted;
        Kind kind;
        // For Kind::None this column stays empty and only the error is checked.
        QString where; // Directory: the directory; Medium: the device
        int error;
        bool fromSettings;
    } cases[] = {
        {"directory", 'A', "/srv/stick", {sdb}, noFloppy, Kind::Directory, "/srv/stick", 0, true},
        {"directory as written, even missing",
         'B',
         " /no/such ",
         {},
         {},
         Kind::Directory,
         "/no/such",
         0,
         true},
        {"uuid, mounted",
         'A',
         "uuid:1A2B-3C4D",
         {sdc, sdb},
         noFloppy,
         Kind::Medium,
         "/dev/sdb1",
         0,
         true},
        {"uuid, not mounted",
         'A',
         "uuid:5d962c4d-9f6e",
         {sdb, sdc},
         noFloppy,
         Kind::Medium,
         "/dev/sdc1",
         0,
         true},
        {"uuid in another case",
         'B',
         "UUID:1a2b-3c4d",
         {sdb},
         noFloppy,
         Kind::Medium,
         "/dev/sdb1",
         0,
         true},
        {"uuid not plugged in",
         'A',
         "uuid:ffff-0000",
         {sdb, sdc},
         noFloppy,
         Kind::None,
         "",
         71,
         false},
        {"uuid of the machine's own disk",
         'A',
         "uuid:aaaa-0001",
         {sda},
         noFloppy,
         Kind::None,
         "",
         71,
         false},
        {"empty uuid", 'A', "uuid:", {sdb}, noFloppy, Kind::None, "", 71, false},
        {"floppy mounted", 'A', "", {sdb}, floppies, Kind::Directory, "/media/floppy0", 0, false},
        {"second floppy mounted",
         'b',
         "",
         {sdb, sdc},
         floppies,
         Kind::Directory,
         "/media/floppy1",
         0,
         false},
        {"no floppy, no medium", 'A', "", {}, noFloppy, Kind::None, "", 71, false},
        {"no floppy, no medium, B", 'B', "", {sda, hidden, bare}, {}, Kind::None, "", 71, false},
        {"one medium is A", 'A', "", {sda, sdb}, noFloppy, Kind::Medium, "/dev/sdb1", 0, false},
        {"one medium, B has none", 'B', "", {sdb}, noFloppy, Kind::None, "", 71, false},
        {"two media, A by device name",
         'A',
         "",
         {sdc, sdb},
         noFloppy,
         Kind::Medium,
         "/dev/sdb1",
         0,
         false},
        {"two media, B by device name",
         'B',
         "",
         {sdc, hidden, sdb},
         noFloppy,
         Kind::Medium,
         "/dev/sdc1",
         0,
         false},
        {"only the removable count",
         'A',
         "",
         {sda, hidden, bare, sdc},
         noFloppy,
         Kind::Medium,
         "/dev/sdc1",
         0,
         false},
        {"unmounted medium", 'a', "", {sdc}, {}, Kind::Medium, "/dev/sdc1", 0, false},
        {"another letter, not set", 'C', "", {sdb, sdc}, noFloppy, Kind::None, "", 68, false},
        {"another letter, set",
         'E',
         "/media/usb1",
         {},
         {},
         Kind::Directory,
         "/media/usb1",
         0,
         true},
        {"another letter, uuid",
         'E',
         "uuid:5d962c4d-9f6e",
         {sdc},
         {},
         Kind::Medium,
         "/dev/sdc1",
         0,
         true},
    };
    // Each case passes the letter, the setting text, the media and the mounted directories to
    // ResolveLetter.
    for (const auto& c : cases) {
        const Drives::Target t =
            Drives::ResolveLetter(QChar(c.letter), c.setting, c.media, c.mounted);
        QVERIFY2(t.kind == c.kind, c.name);
        QVERIFY2(t.error == c.error, c.name);
        QVERIFY2(t.fromSettings == c.fromSettings, c.name);
        if (c.kind == Kind::Directory)
            QVERIFY2(t.directory == c.where, qPrintable(QString(c.name) + ": " + t.directory));
        if (c.kind == Kind::Medium) {
            QVERIFY2(t.medium.device == c.where,
                     qPrintable(QString(c.name) + ": " + t.medium.device));
            // For a medium, directory is its first mount point; QList::value gives an empty string
            // when it has none.
            QVERIFY2(t.directory == t.medium.mountPoints.value(0), c.name);
        }
    }
}

void TestDrives::withoutDiskServiceDefaultsNeedAMountedFloppy()
{
    // The tests run without a system bus: the mount table is all there is.
    TestEnv env;
    // Without a system bus, media cannot be listed, so the list is empty.
    QVERIFY(!RemovableMedia::System().canList());
    QCOMPARE(RemovableMedia::System().media().size(), 0);
    const bool floppyMounted = RemovableMedia::MountedDirectories().contains("/media/floppy0");
    if (floppyMounted)
        QSKIP("this machine has a disk mounted on /media/floppy0");
    // With no floppy mounted, A resolves to nothing and Prepare raises DiskNotReady. Describe
    // reports "no disk" for A and "no drive" for C, and returns empty for a blank or empty letter.
    QCOMPARE(int(Drives::ResolveLetter('A').kind), int(Drives::Target::Kind::None));
    QCOMPARE(ErrorNumberOf([] { Drives::Prepare("A:\\x.mdb"); }), ErrNo::DiskNotReady);
    QCOMPARE(Drives::Describe("A"), QString("A: no disk"));
    QCOMPARE(Drives::Describe("C"), QString("C: no drive"));
    QCOMPARE(Drives::Describe(" "), QString());
    QCOMPARE(Drives::Describe(""), QString());
    // A directory named in [Drives] stays a drive, as written.
    SettingsStore::SaveSetting("QTM Assistant", "Drives", "A", env.root());
    QCOMPARE(Drives::Describe("a"), "A: " + env.root());
    QCOMPARE(Drives::Prepare("A:\\x.mdb").location.directory, QDir(env.root()).canonicalPath());
    QVERIFY(!Drives::Prepare("A:\\x.mdb").ejectAfterCopy);
}

void TestDrives::mediumIsMountedForACopyOnly()
{
    TestEnv env;
    Drives::setFstabPath(env.path("fstab"));
    // The fake media are mounted below env's media directory.
    RemovableMedia::FakeMedia media(env.path("media"));
    media.list = {RemovableMedia::FakeMedia::stick("/dev/sdb1", "QTMSTICK", "1A2B-3C4D")};
    SettingsStore::SaveSetting("QTM Assistant", "Drives", "A", "uuid:1A2B-3C4D");
    // The description comes from the medium's label and size, even before it is mounted.
    QCOMPARE(Drives::Describe("A"), QString("A: QTMSTICK, 8.0 GB"));
    // Looking is no reason to mount: the file operations take it as no disk.
    QCOMPARE(FileSystem::Dir("A:\\x.mdb"), QString());
    QCOMPARE(ErrorNumberOf([] { Drives::Resolve("A:\\x.mdb"); }), ErrNo::DiskNotReady);
    QCOMPARE(media.mounted, QStringList());
    // Only Prepare mounts the medium; the copy then goes to a directory named after the label, and
    // the medium is ejected afterwards.
    const Drives::Destination d = Drives::Prepare("A:\\x.mdb");
    QCOMPARE(media.mounted, QStringList{"/dev/sdb1"});
    QCOMPARE(d.location.directory, QDir(env.path("media/QTMSTICK")).canonicalPath());
    QCOMPARE(d.location.name, QString("x.mdb"));
    QVERIFY(d.ejectAfterCopy);
    QCOMPARE(d.medium.device, QString("/dev/sdb1"));
    // Once mounted, the description reports free space instead of the size.
    QVERIFY(Drives::Describe("A").startsWith("A: QTMSTICK, "));
    QVERIFY(Drives::Describe("A").endsWith(" free"));
    // Pulled out.
    media.unplug("/dev/sdb1");
    QCOMPARE(ErrorNumberOf([] { Drives::Prepare("A:\\x.mdb"); }), ErrNo::DiskNotReady);
    QCOMPARE(Drives::Describe("A"), QString("A: no disk"));
    // With no DriveSite here, the fstab path is reset by hand.
    Drives::setFstabPath(QString());
}

// Runs the tests without creating a GUI application; the moc include below is needed because
// Q_OBJECT is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDrives)
#include "tst_drives.moc"
