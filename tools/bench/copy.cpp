// Begin, from the click to the committed log row, against a reference that
// makes the same package with the same durability, and against the disk.
//
// For each size a site is made with that many new rows (a fifth candidates,
// three fifths tests, a fifth QTM tests) after 5,000 packaged ones. Each pair
// runs, in fresh processes and in alternating order:
//
//  - the wizard: its window is loaded (the start-up, timed on its own) and
//    shown, and Begin is clicked; the time runs from the click until the log
//    row is committed;
//  - the reference, which does what a careful program needs to do for the
//    same result: copies the emptied template to a hidden work file in
//    Repository, fills it with three INSERT ... SELECT over the attached site
//    database (the same WHERE and ORDER BY as the wizard's selection) with the
//    journal and syncs off, flushes it once, links it to the dated name,
//    flushes the directory and appends the log row with the marks to
//    dbLocal.mdb with the wizard's durability (synchronous=EXTRA);
//  - the physical limit: writing a file of the package's size, flushing it
//    and its directory.
//
// Both packages must hold the same rows in the same order, and both log rows
// the same marks. The peak resident memory is taken from process start (the
// kept ids count) and compared with a run that packages 10 rows. Under
// strace (when installed), one run of each side counts its sync calls.
//
//   qtm-bench-copy [--rows 10000,100000,1000000] [--pairs N] [--keep DIR] [--no-strace]
//
// Without --pairs, the sizes below 1,000,000 rows run more pairs (15 below
// 100,000, 9 below 1,000,000): their times vary most on a busy machine.
//
// Exit status: 0 when every bar is met, 3 when one is missed, 2 when the run
// failed.

#include "benchsupport/BenchSupport.h"
#include "benchsupport/WindowRun.h"
#include "sitemaker/SiteMaker.h"
#include "wizard/mdlDatabase.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The wizard's median Begin time may be at most this multiple of the reference's median at every
// size. For example, a reference median of 200 ms allows the wizard up to 230 ms. Both MeasureSize
// and the summary in RunParent compare against it.
constexpr double kTimeBar = 1.15;
// Allowed growth of the wizard's peak resident memory, from the 10-row site to the largest
// measured size. The growth is the difference of the medians, in MB.
constexpr double kMemoryBarMb = 24.0;
// Counts for the rows a new site starts with. MakeSite also writes them as the marks of the site's
// one log row, so only rows added after MakeSite count as new.
constexpr int kOldCandidates = 1000;
constexpr int kOldTests = 3000;
constexpr int kOldQtmTests = 1000;

using Bench::Fail;

// ---------------------------------------------------------------- sqlite

void Exec(sqlite3* db, const std::string& sql)
{
    // sqlite3_exec allocates the message it returns, so it is copied into text and freed before
    // Fail is called. The failing SQL is added to the message.
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string text = error ? error : "error";
        sqlite3_free(error);
        Fail(QString::fromStdString(text + " in " + sql));
    }
}

// No create flag is added here: the caller's flags decide whether a missing file is an error. On
// failure the handle can still carry the error text that sqlite3_errmsg reads.
sqlite3* Open(const QString& path, int flags)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr) != SQLITE_OK)
        Fail(QStringLiteral("cannot open %1: %2").arg(path, QString::fromUtf8(sqlite3_errmsg(db))));
    return db;
}

// Returns the first column of the first row as an integer, or 0 when the statement yields no row.
// Callers use count() or coalesce(), so a row comes back.
long long Scalar(sqlite3* db, const std::string& sql)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        Fail(QString::fromStdString(std::string(sqlite3_errmsg(db)) + " in " + sql));
    long long value = 0;
    if (sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
}

// Builds an SQL string literal for ATTACH by plain wrapping, with no escaping.
std::string Quoted(const QString& path)
{
    return "'" + QFile::encodeName(path).toStdString() + "'"; // paths made here hold no quote
}

// ---------------------------------------------------------------- the reference

const char* const kAsRead = "ss_no, first_name, last_name, birth_date, sex, h_addr1, h_city, "
                            "h_st, h_zip, h_phone, o_phone";
// The columns in kAsRead are copied as they are; these thirteen are copied with NULL replaced by
// an empty string, through CandidateFill.
const char* const kNullAsEmpty[] = {"f_phone", "race",   "o_name", "o_addr1", "o_city",
                                    "o_st",    "o_zip",  "email",  "cur_pos", "cur_years",
                                    "juris",   "ty_org", "stat"};

// Builds one INSERT ... SELECT of 24 columns, 11 as read and 13 through coalesce. With mark 1000
// it ends in "WHERE candidate_id > 1000 ORDER BY candidate_id", so the rows arrive in id order and
// get rowids in that order.
std::string CandidateFill(long long mark)
{
    std::string targets = kAsRead;
    std::string sources = kAsRead;
    // Targets and sources grow in step. For "race" the target list gains ", race" and the source
    // list gains ", coalesce(race, '')", so every column stays in the same position in both lists.
    for (const char* column : kNullAsEmpty) {
        targets += std::string(", ") + column;
        sources += std::string(", coalesce(") + column + ", '')";
    }
    return "INSERT INTO pkg.tblCandidate (" + targets + ") SELECT " + sources +
           " FROM main.tblCandidate WHERE candidate_id > " + std::to_string(mark) +
           " ORDER BY candidate_id";
}

// Opens the path only to fsync it, with file flags for the work file or O_DIRECTORY for
// Repository. O_CLOEXEC keeps the descriptor out of any process started later.
void SyncPath(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    // When open fails, fd is negative and the || stops before fsync is called with it.
    if (fd < 0 || ::fsync(fd) != 0)
        Fail(QStringLiteral("cannot flush %1: %2")
                 .arg(path, QString::fromLocal8Bit(strerror(errno))));
    ::close(fd);
}

// NewOnly makes an existing target an error instead of overwriting it. That is why RunReference
// unlinks the work file first.
void CopyBytes(const QString& from, const QString& to)
{
    QFile source(from);
    QFile target(to);
    if (!source.open(QIODevice::ReadOnly) ||
        !target.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        Fail(QStringLiteral("cannot copy %1 to %2").arg(from, to));
    target.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The whole template is read into memory and written in one call. A write shorter than the
    // source's size is treated as a failure.
    if (target.write(source.readAll()) != source.size())
        Fail(QStringLiteral("cannot write %1").arg(to));
}

// Makes the package and its log row; reports the time and the package.
int RunReference(const QString& site)
{
    // Paths inside the site: the log database, the empty package template, and a hidden work file
    // in Repository itself. Keeping the work file in Repository keeps link() on one file system.
    const QString local = site + QStringLiteral("/dbLocal.mdb");
    const QString templatePath = site + QStringLiteral("/package/dbDistribute.mdb");
    const QString repository = site + QStringLiteral("/Repository");
    const QString work = repository + QStringLiteral("/.qtm-bench-reference.work");

    ::unlink(QFile::encodeName(work).constData()); // left by a run that failed

    QElapsedTimer timer;
    // Bench::Mark labels this moment; RunParent's strace count takes the sync calls between
    // "begin" and "logged". The timer starts after the unlink of any leftover work file.
    Bench::Mark("begin");
    timer.start();
    sqlite3* db = Open(local, SQLITE_OPEN_READWRITE);
    // Applies only to main, dbLocal.mdb. The log row written later commits with this durability,
    // while pkg is set separately below.
    Exec(db, "PRAGMA synchronous=EXTRA");
    // With no log row, every mark stays -1, so each "id > -1" selection takes all rows.
    std::array<long long, 3> marks{-1, -1, -1};
    {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT cand_id_end, test_id_end, qtm_id_end FROM tblTransactionLog "
                           "ORDER BY tr_id DESC LIMIT 1",
                           -1, &stmt, nullptr);
        // Only the newest log row, by tr_id, gives the marks the copy starts from.
        if (sqlite3_step(stmt) == SQLITE_ROW)
            for (int i = 0; i < 3; ++i)
                marks[std::size_t(i)] = sqlite3_column_int64(stmt, i);
        sqlite3_finalize(stmt);
    }

    // The template is copied before ATTACH, so pkg opens as an already complete schema.
    CopyBytes(templatePath, work);
    Exec(db, "ATTACH DATABASE " + Quoted(work) + " AS pkg");
    // Nobody else sees the work file: no journal, no syncs while filling.
    Exec(db, "PRAGMA pkg.journal_mode=OFF");
    Exec(db, "PRAGMA pkg.synchronous=OFF");
    // The max() reads and the three INSERTs share this transaction, so the new marks match exactly
    // the rows copied.
    Exec(db, "BEGIN");
    // The new marks, read in the transaction that copies the rows.
    const std::string cand = std::to_string(marks[0]);
    const std::string test = std::to_string(marks[1]);
    const std::string qtm = std::to_string(marks[2]);
    // coalesce keeps the old mark when there is nothing newer. With mark 1000 and no candidate
    // above it, the end is 1000; with candidates up to 3000, it is 3000.
    const std::array<long long, 3> ends{
        Scalar(db, "SELECT coalesce(max(candidate_id), " + cand +
                       ") FROM main.tblCandidate WHERE candidate_id > " + cand),
        Scalar(db, "SELECT coalesce(max(test_id), " + test +
                       ") FROM main.tblTest WHERE test_id > " + test),
        Scalar(db, "SELECT coalesce(max(test_id), " + qtm +
                       ") FROM main.tblQtmTest WHERE test_id > " + qtm)};
    Exec(db, CandidateFill(marks[0]));
    // Rows from tblTest are written with a fixed Type literal, and tblQtmTest rows keep their own
    // Type. Both go into pkg.tblTest, tests first, so the package's rowid order is tests, then QTM
    // tests.
    Exec(db, "INSERT INTO pkg.tblTest (ss_no, date_exam, total_answered, score, Type) "
             "SELECT ss_no, date_exam, total_answered, score, '04050' FROM main.tblTest "
             "WHERE test_id > " +
                 test + " ORDER BY test_id");
    Exec(db, "INSERT INTO pkg.tblTest (ss_no, date_exam, total_answered, score, Type) "
             "SELECT ss_no, date_exam, total_answered, score, Type FROM main.tblQtmTest "
             "WHERE test_id > " +
                 qtm + " ORDER BY test_id");
    // Commit and detach come before the flush, so no open handle still writes to the work file
    // when it is synced.
    Exec(db, "COMMIT");
    Exec(db, "DETACH DATABASE pkg");

    // One flush of the complete file, then its name, then the directory.
    SyncPath(work, O_RDONLY);
    // Tries the day's package names with letters a to z. link() fails with EEXIST on a taken name,
    // so nothing is overwritten and the first free letter wins. If the a and b names exist, the
    // third try links the c name.
    QString package;
    for (char letter = 'a'; letter <= 'z' && package.isEmpty(); ++letter) {
        const QString candidate =
            repository + QLatin1Char('/') +
            mdlDatabase::PackageFileName(QDate::currentDate(), QLatin1Char(letter));
        if (::link(QFile::encodeName(work).constData(), QFile::encodeName(candidate).constData()) ==
            0)
            package = candidate;
        else if (errno != EEXIST)
            Fail(QStringLiteral("cannot link %1: %2")
                     .arg(candidate, QString::fromLocal8Bit(strerror(errno))));
    }
    // All 26 names for today are already taken.
    if (package.isEmpty())
        Fail(QStringLiteral("no free package name left today"));
    ::unlink(QFile::encodeName(work).constData());
    // Flushing Repository after both the link and the unlink makes the new name and the removal of
    // the work name durable together.
    SyncPath(repository, O_RDONLY | O_DIRECTORY);

    // The log row, as durable as the wizard's.
    Exec(db, "INSERT INTO tblTransactionLog (date_replication, cand_id_end, test_id_end, "
             "qtm_id_end) VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), " +
                 std::to_string(ends[0]) + ", " + std::to_string(ends[1]) + ", " +
                 std::to_string(ends[2]) + ")");
    // The timer stops once the autocommit INSERT into the log has returned, before the close,
    // which matches the wizard's click-to-commit span.
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    Bench::Mark("logged");
    sqlite3_close(db);

    // The parent reads these keyed values back through Bench::Child's number() and text().
    Bench::Report("begin_ms", ms);
    Bench::Report("peak_kb", double(Bench::PeakResidentKb()));
    Bench::Report("package", package);
    // The size is read through the final dated name, after the work name is gone.
    Bench::Report("package_bytes", double(QFileInfo(package).size()));
    return 0;
}

// ---------------------------------------------------------------- the wizard

int RunWizard(const QString& site)
{
    const QString local = site + QStringLiteral("/dbLocal.mdb");
    // The id of the newest log row before Begin is read before the window loads and is given to
    // PressBegin with the database path.
    const long long lastLogId = Bench::LastLogId(local);
    Bench::PointAt(site);
    Bench::LoadedWindow window = Bench::LoadWindow();
    const Bench::BeginRun run = Bench::PressBegin(*window.form, local, lastLogId);
    Bench::Report("startup_ms", window.startupMs);
    Bench::Report("begin_ms", run.logRowMs);
    Bench::Report("handler_ms", run.handlerMs);
    // Reported as 1 or 0; MeasureSize ANDs it over all pairs of a size.
    Bench::Report("log_row_seen", run.committedAtHide ? 1.0 : 0.0);
    Bench::Report("peak_kb", double(Bench::PeakResidentKb()));
    // The run starts from an empty archive: the package is the one file
    // there, and nothing of the run's own is left beside it.
    const QFileInfoList files = QDir(site + QStringLiteral("/Repository"))
                                    .entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    // Hidden files are listed too, so a leftover hidden file also breaks the count. The run fails
    // unless there is exactly one file and that file is not hidden.
    if (files.size() != 1 || files.first().isHidden())
        Fail(QStringLiteral("Repository holds %1 files after Begin, not just the package")
                 .arg(files.size()));
    Bench::Report("package", files.first().filePath());
    Bench::Report("package_bytes", double(files.first().size()));
    return 0;
}

// ---------------------------------------------------------------- the disk

int RunLimit(const QString& directory, qint64 bytes)
{
    // The file is written into the directory given, so the limit run uses the same file system as
    // the packages in Repository.
    const QString path = directory + QStringLiteral("/.qtm-bench-limit");
    ::unlink(QFile::encodeName(path).constData());
    // A 256 KiB block of repeating letters is written until the byte count is reached. For 600,000
    // bytes that means writes of 262,144, 262,144 and 75,712 bytes.
    std::vector<char> block(256 * 1024);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = char('a' + i % 26);
    QElapsedTimer timer;
    timer.start();
    // The timer already runs, so creating the file counts. O_EXCL works because any earlier file
    // was unlinked just above.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        Fail(QStringLiteral("cannot make %1").arg(path));
    for (qint64 left = bytes; left > 0;) {
        const std::size_t n = std::size_t(std::min<qint64>(left, qint64(block.size())));
        if (::write(fd, block.data(), n) != ssize_t(n))
            Fail(QStringLiteral("cannot write %1").arg(path));
        left -= qint64(n);
    }
    if (::fsync(fd) != 0)
        Fail(QStringLiteral("cannot flush %1").arg(path));
    ::close(fd);
    // The directory flush matches the reference's last step before its log row.
    SyncPath(directory, O_RDONLY | O_DIRECTORY);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    ::unlink(QFile::encodeName(path).constData());
    Bench::Report("limit_ms", ms);
    return 0;
}

// ---------------------------------------------------------------- the parent

struct Site
{
    // Root of the site; dbLocal.mdb and Repository live directly under it.
    QString directory;
    int newRows = 0;
    // Newest log id once the site is made or reused. Any log row above it comes from a run, and
    // TakeLogRow removes it.
    long long lastLogId = 0;

    QString local() const { return directory + QStringLiteral("/dbLocal.mdb"); }
    QString repository() const { return directory + QStringLiteral("/Repository"); }
};

Site MakeSite(const QString& root, int newRows)
{
    // One directory per size, root/site-N, so a --keep directory can be reused for the same sizes.
    Site site{root + QStringLiteral("/site-%1").arg(newRows), newRows, 0};
    // Any existing dbLocal.mdb counts as a finished site; its contents are not checked.
    if (QFileInfo::exists(site.local())) {
        std::printf("  reusing the site in %s\n", qPrintable(site.directory));
    } else {
        QElapsedTimer timer;
        timer.start();
        SiteMaker::Options options;
        options.directory = site.directory;
        options.candidates = kOldCandidates;
        options.tests = kOldTests;
        options.qtmTests = kOldQtmTests;
        options.logRows = {
            {QDateTime(QDate(2026, 11, 30), QTime(9, 0)), kOldCandidates, kOldTests, kOldQtmTests}};
        try {
            SiteMaker::MakeSite(options);
            // New rows are split into a fifth candidates, a fifth QTM tests and the remainder as
            // tests. 10,000 gives 2,000, 6,000 and 2,000; 10 gives 2, 6 and 2.
            const int candidates = newRows / 5;
            const int qtmTests = newRows / 5;
            SiteMaker::AddCandidates(site.local(), candidates, 2);
            SiteMaker::AddTests(site.local(), newRows - candidates - qtmTests, 2);
            SiteMaker::AddQtmTests(site.local(), qtmTests, 2);
        } catch (const std::exception& e) {
            Fail(QStringLiteral("cannot make the site: %1").arg(QString::fromLocal8Bit(e.what())));
        }
        std::printf("  site made in %.1f s\n", timer.elapsed() / 1000.0);
    }
    // Read for both new and reused sites, so lastLogId always matches the log as it now stands.
    site.lastLogId = Bench::LastLogId(site.local());
    return site;
}

// The marks of the log row a run wrote; the row is taken away again, so that
// the next run starts from the same marks.
std::array<long long, 3> TakeLogRow(const Site& site)
{
    // Exactly one log row above lastLogId must exist; zero or two means a run logged wrongly.
    sqlite3* db = Open(site.local(), SQLITE_OPEN_READWRITE);
    const std::string after = std::to_string(site.lastLogId);
    if (Scalar(db, "SELECT count(*) FROM tblTransactionLog WHERE tr_id > " + after) != 1)
        Fail(QStringLiteral("a run did not write exactly one log row"));
    const std::array<long long, 3> marks{
        Scalar(db, "SELECT cand_id_end FROM tblTransactionLog WHERE tr_id > " + after),
        Scalar(db, "SELECT test_id_end FROM tblTransactionLog WHERE tr_id > " + after),
        Scalar(db, "SELECT qtm_id_end FROM tblTransactionLog WHERE tr_id > " + after)};
    // Deleting the row returns the log to lastLogId, so the next run selects the same new rows.
    Exec(db, "DELETE FROM tblTransactionLog WHERE tr_id > " + after);
    sqlite3_close(db);
    return marks;
}

// Moves a run's package out of Repository to path (replacing what is there).
void TakePackage(const Bench::Child& child, const QString& path)
{
    // QFile::rename does not replace an existing file, so the previous pair's package is removed
    // first.
    QFile::remove(path);
    if (!QFile::rename(child.text("package"), path))
        Fail(QStringLiteral("cannot move the package %1").arg(child.text("package")));
}

// Same tables, same rows, same order, same values and types.
void CheckSamePackages(const QString& first, const QString& second)
{
    // The first package is opened read-only and the second is attached as other, so both tables
    // can be walked side by side.
    sqlite3* db = Open(first, SQLITE_OPEN_READONLY);
    Exec(db, "ATTACH DATABASE " + Quoted(second) + " AS other");
    // Only these two tables are compared, the ones the package fills.
    for (const char* table : {"tblCandidate", "tblTest"}) {
        const std::string count = std::string("SELECT count(*) FROM ");
        // Row counts are compared first. After that, the walk only needs to check that b keeps
        // pace with a.
        const long long rows = Scalar(db, count + "main." + table);
        if (rows != Scalar(db, count + "other." + table))
            Fail(QStringLiteral("the packages hold different numbers of rows in %1")
                     .arg(QLatin1String(table)));
        sqlite3_stmt* a = nullptr;
        sqlite3_stmt* b = nullptr;
        sqlite3_prepare_v2(db,
                           (std::string("SELECT * FROM main.") + table + " ORDER BY rowid").c_str(),
                           -1, &a, nullptr);
        sqlite3_prepare_v2(
            db, (std::string("SELECT * FROM other.") + table + " ORDER BY rowid").c_str(), -1, &b,
            nullptr);
        // A 1-based row number, used only in the failure message.
        long long row = 0;
        while (sqlite3_step(a) == SQLITE_ROW) {
            ++row;
            if (sqlite3_step(b) != SQLITE_ROW || sqlite3_column_count(a) != sqlite3_column_count(b))
                Fail(QStringLiteral("the packages differ in %1").arg(QLatin1String(table)));
            for (int c = 0; c < sqlite3_column_count(a); ++c) {
                // Types must match exactly. Integers compare by value, floats by ==, and text or
                // blobs by length and bytes. memcmp is skipped for length 0, where
                // sqlite3_column_blob may return a null pointer.
                const int type = sqlite3_column_type(a, c);
                const int bytes = sqlite3_column_bytes(a, c);
                const bool same =
                    type == sqlite3_column_type(b, c) &&
                    (type == SQLITE_NULL ||
                     (type == SQLITE_INTEGER
                          ? sqlite3_column_int64(a, c) == sqlite3_column_int64(b, c)
                      : type == SQLITE_FLOAT
                          ? sqlite3_column_double(a, c) == sqlite3_column_double(b, c)
                          : bytes == sqlite3_column_bytes(b, c) &&
                                (bytes == 0 ||
                                 std::memcmp(sqlite3_column_blob(a, c), sqlite3_column_blob(b, c),
                                             std::size_t(bytes)) == 0)));
                if (!same)
                    Fail(QStringLiteral("the packages differ in %1, row %2, column %3")
                             .arg(QLatin1String(table))
                             .arg(row)
                             .arg(QString::fromUtf8(sqlite3_column_name(a, c))));
            }
        }
        sqlite3_finalize(a);
        sqlite3_finalize(b);
    }
    sqlite3_close(db);
}

// Each vector gets one entry per measured pair; the warm-up pair is never recorded. packageBytes
// holds the last pair's wizard package size, and logRowSeen stays true only while every pair's
// wizard saw its log row.
struct SizeFigures
{
    int rows = 0;
    std::vector<double> wizard, reference, limit, startup, handler, peakKb;
    qint64 packageBytes = 0;
    bool logRowSeen = true;
    QString load;
};

// Arguments for a child run; main dispatches on --run.
QStringList SiteArgs(const char* mode, const Site& site)
{
    return {QStringLiteral("--run"), QLatin1String(mode), QStringLiteral("--site"), site.directory};
}

// One run of a side; its package goes to root/<side>.mdb and its log row away.
Bench::Child RunSide(const char* side, const Site& site, const QString& root,
                     std::array<long long, 3>& marks, const QString& straceLog = QString())
{
    // RunSelf starts this program again in a fresh process; a non-empty straceLog asks for the run
    // to be traced into that file.
    const Bench::Child child = Bench::RunSelf(SiteArgs(side, site), straceLog);
    // Moving the package away leaves Repository empty, as RunWizard's one-file check requires of
    // the next run.
    TakePackage(child, root + QLatin1Char('/') + QLatin1String(side) + QStringLiteral(".mdb"));
    // The marks come back through the reference parameter, and the log is left as it was before
    // the run.
    marks = TakeLogRow(site);
    return child;
}

void ComparePair(const QString& root, const std::array<long long, 3>& wizardMarks,
                 const std::array<long long, 3>& referenceMarks)
{
    // std::array compares element by element: candidate, test and QTM marks must all match.
    if (wizardMarks != referenceMarks)
        Fail(QStringLiteral("the log rows differ: wizard %1/%2/%3, reference %4/%5/%6")
                 .arg(wizardMarks[0])
                 .arg(wizardMarks[1])
                 .arg(wizardMarks[2])
                 .arg(referenceMarks[0])
                 .arg(referenceMarks[1])
                 .arg(referenceMarks[2]));
    CheckSamePackages(root + QStringLiteral("/wizard.mdb"),
                      root + QStringLiteral("/reference.mdb"));
}

// Makes or reuses the site, runs one uncounted pair, then the measured pairs, and prints this
// size's figures. Every pair is checked for equal packages and marks.
SizeFigures MeasureSize(const QString& root, int rows, int pairs)
{
    std::printf("== %d new rows\n", rows);
    std::fflush(stdout);
    const Site site = MakeSite(root, rows);
    SizeFigures figures;
    figures.rows = rows;
    std::array<long long, 3> wizardMarks{}, referenceMarks{};
    // One run of each side first, not counted: the files are in the cache
    // for both alike.
    RunSide("wizard", site, root, wizardMarks);
    RunSide("reference", site, root, referenceMarks);
    ComparePair(root, wizardMarks, referenceMarks);
    for (int pair = 0; pair < pairs; ++pair) {
        Bench::Child wizard, reference;
        // Even pairs run the wizard first and odd pairs the reference first, so neither side
        // always follows the other.
        if (pair % 2 == 0) {
            wizard = RunSide("wizard", site, root, wizardMarks);
            reference = RunSide("reference", site, root, referenceMarks);
        } else {
            reference = RunSide("reference", site, root, referenceMarks);
            wizard = RunSide("wizard", site, root, wizardMarks);
        }
        ComparePair(root, wizardMarks, referenceMarks);
        // The limit run writes exactly this pair's wizard package size.
        figures.packageBytes = qint64(wizard.number("package_bytes"));
        // The limit runs after both sides of the pair, in its own process, against the same
        // Repository.
        const Bench::Child limit = Bench::RunSelf(
            {QStringLiteral("--run"), QStringLiteral("limit"), QStringLiteral("--site"),
             site.directory, QStringLiteral("--bytes"), QString::number(figures.packageBytes)});
        figures.wizard.push_back(wizard.number("begin_ms"));
        figures.reference.push_back(reference.number("begin_ms"));
        figures.limit.push_back(limit.number("limit_ms"));
        figures.startup.push_back(wizard.number("startup_ms"));
        figures.handler.push_back(wizard.number("handler_ms"));
        figures.peakKb.push_back(wizard.number("peak_kb"));
        // One unseen log row in any pair marks the whole size.
        figures.logRowSeen = figures.logRowSeen && wizard.number("log_row_seen") > 0;
        std::printf("  pair %d%s  wizard %9.1f ms  reference %9.1f ms  limit %7.1f ms\n", pair + 1,
                    pair % 2 == 0 ? " (wizard first)   " : " (reference first)",
                    figures.wizard.back(), figures.reference.back(), figures.limit.back());
        std::fflush(stdout);
    }
    figures.load = Bench::LoadAverage();
    // The bar uses the ratio of medians. The ratios within each pair are only printed.
    const double ratio = Bench::Median(figures.wizard) / Bench::Median(figures.reference);
    std::printf("  packages: same rows, same order, same marks in every pair (%lld bytes)\n",
                static_cast<long long>(figures.packageBytes));
    std::printf("  wizard Begin to log row  %s\n", qPrintable(Bench::Describe(figures.wizard)));
    if (!figures.logRowSeen)
        std::printf("    (the log row's moment was not seen: the whole handler counted)\n");
    std::printf("  wizard Begin handler     %s\n", qPrintable(Bench::Describe(figures.handler)));
    std::printf("  reference                %s\n", qPrintable(Bench::Describe(figures.reference)));
    std::printf("  physical limit           %s\n", qPrintable(Bench::Describe(figures.limit)));
    std::printf("  wizard start-up          %s\n", qPrintable(Bench::Describe(figures.startup)));
    std::printf("  wizard peak RSS          %s\n", qPrintable(Bench::Describe(
                                                       [&] {
                                                           std::vector<double> mb;
                                                           for (double kb : figures.peakKb)
                                                               mb.push_back(kb / 1024.0);
                                                           return mb;
                                                       }(),
                                                       "MB")));
    // One ratio per pair: wizard 230 ms against reference 200 ms gives 1.15.
    std::vector<double> pairRatios;
    for (std::size_t i = 0; i < figures.wizard.size(); ++i)
        pairRatios.push_back(figures.wizard[i] / figures.reference[i]);
    const Bench::Series inPairs = Bench::Summarise(pairRatios);
    std::printf("  ratio of medians wizard/reference: %.2f (bar %.2f): %s; wizard/limit %.2f\n",
                ratio, kTimeBar, ratio <= kTimeBar ? "PASS" : "FAIL",
                Bench::Median(figures.wizard) / Bench::Median(figures.limit));
    std::printf("  ratio within each pair: median %.2f (min %.2f, max %.2f)\n", inPairs.median,
                inPairs.min, inPairs.max);
    std::printf("  load: %s\n", qPrintable(figures.load));
    std::fflush(stdout);
    return figures;
}

int RunParent(QCoreApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Begin, from the click to the committed log row, against a reference "
                       "with the same durability and against the disk"));
    parser.addHelpOption();
    const QCommandLineOption rowsOption(
        QStringLiteral("rows"), QStringLiteral("New rows per site, comma-separated."),
        QStringLiteral("LIST"), QStringLiteral("10000,100000,1000000"));
    const QCommandLineOption pairsOption(
        QStringLiteral("pairs"),
        QStringLiteral("Measured pairs per size (default 15 below 100000 rows, 9 below "
                       "1000000, 5 from there: the short runs vary most)."),
        QStringLiteral("N"));
    const QCommandLineOption keepOption(QStringLiteral("keep"),
                                        QStringLiteral("Make (or reuse) the sites in DIR."),
                                        QStringLiteral("DIR"));
    const QCommandLineOption noStraceOption(QStringLiteral("no-strace"),
                                            QStringLiteral("Do not count sync calls."));
    parser.addOptions({rowsOption, pairsOption, keepOption, noStraceOption});
    parser.process(app);

    std::vector<int> sizes;
    // Each comma-separated item is trimmed and must be a whole number of at least 1, so "10000,
    // 100000" gives two sizes, while an empty item such as the one in "10000," fails.
    for (const QString& item : parser.value(rowsOption).split(QLatin1Char(','))) {
        bool ok = false;
        const int rows = item.trimmed().toInt(&ok);
        if (!ok || rows < 1)
            Fail(QStringLiteral("--rows needs whole numbers of 1 or more, not \"%1\"").arg(item));
        sizes.push_back(rows);
    }
    // A given --pairs is raised to at least 1. A value that is not a number reads as 0 and so
    // becomes 1.
    const int pairsGiven =
        parser.isSet(pairsOption) ? std::max(1, parser.value(pairsOption).toInt()) : 0;
    const auto pairsFor = [&](int rows) {
        if (pairsGiven > 0)
            return pairsGiven;
        // The default pair count by size: 1,000,000 rows gives 5, 250,000 gives 9, and 10,000
        // gives 15.
        return rows >= 1000000 ? 5 : rows >= 100000 ? 9 : 15;
    };

    // The temporary directory is made either way but only used without --keep. It is removed when
    // it goes out of scope at the end of RunParent.
    QTemporaryDir scratch;
    QString root;
    if (parser.isSet(keepOption)) {
        root = QDir(parser.value(keepOption)).absolutePath();
        QDir().mkpath(root);
    } else {
        if (!scratch.isValid())
            Fail(QStringLiteral("cannot make a temporary directory"));
        root = scratch.path();
    }
    // The settings go to a private home, never the user's own.
    const QString configHome = root + QStringLiteral("/config");
    QDir().mkpath(configHome);
    // Child processes started later inherit this environment variable, so the wizard runs read and
    // write their settings under root.
    qputenv("XDG_CONFIG_HOME", configHome.toLocal8Bit());

    std::printf("qtm-bench-copy: Begin to the committed log row against a reference with the "
                "same durability\n");
    std::printf("load before: %s\n", qPrintable(Bench::LoadAverage()));
    std::printf("files in: %s\n", qPrintable(Bench::FileSystemOf(root)));
    std::fflush(stdout);

    std::vector<SizeFigures> measured;
    for (int rows : sizes)
        measured.push_back(MeasureSize(root, rows, pairsFor(rows)));

    // Memory: a run packaging 10 rows against the largest one.
    std::printf("== memory\n");
    // The 10-row site is run three times and its median peak is the baseline for memory growth.
    const Site few = MakeSite(root, 10);
    std::vector<double> fewKb;
    std::array<long long, 3> marks{};
    for (int i = 0; i < 3; ++i)
        fewKb.push_back(RunSide("wizard", few, root, marks).number("peak_kb"));
    // The largest size is chosen by row count, wherever it appears in --rows.
    const SizeFigures& largest = *std::max_element(
        measured.begin(), measured.end(),
        [](const SizeFigures& a, const SizeFigures& b) { return a.rows < b.rows; });
    const double fewMb = Bench::Median(fewKb) / 1024.0;
    const double largeMb = Bench::Median(largest.peakKb) / 1024.0;
    // For example, a largest-size median of 40.0 MB against 30.5 MB for 10 rows is growth of 9.5
    // MB, which is within the bar.
    const double growthMb = largeMb - fewMb;
    std::printf("  peak RSS from process start: 10 new rows %.1f MB, %d new rows %.1f MB\n", fewMb,
                largest.rows, largeMb);
    std::printf("  growth %.1f MB (bar %.0f MB at 1000000 rows): %s\n", growthMb, kMemoryBarMb,
                growthMb <= kMemoryBarMb ? "PASS" : "FAIL");

    // Sync calls, at the smallest size.
    std::printf("== sync calls\n");
    if (parser.isSet(noStraceOption)) {
        std::printf("  not counted (--no-strace)\n");
    } else if (!Bench::HaveStrace()) {
        std::printf("  not counted: strace (Debian package strace) is not installed or may "
                    "not trace here\n");
    } else {
        // The smallest size's site already exists under root from MeasureSize, so MakeSite reuses
        // it.
        const Site site = MakeSite(root, *std::min_element(sizes.begin(), sizes.end()));
        const QString wizardLog = root + QStringLiteral("/wizard.strace");
        const QString referenceLog = root + QStringLiteral("/reference.strace");
        RunSide("wizard", site, root, marks, wizardLog);
        RunSide("reference", site, root, marks, referenceLog);
        // A negative count means the "logged" mark was not found; the count from "begin" to
        // "handled" is used instead.
        const int toLogRow = Bench::CountSyncs(wizardLog, "begin", "logged");
        std::printf("  wizard start-up %d, wizard Begin to log row %d, reference %d "
                    "(fsync, fdatasync, sync_file_range, syncfs, sync, msync; %d new rows)\n",
                    Bench::CountSyncs(wizardLog, "startup", "ready"),
                    toLogRow >= 0 ? toLogRow : Bench::CountSyncs(wizardLog, "begin", "handled"),
                    Bench::CountSyncs(referenceLog, "begin", "logged"), site.newRows);
        if (toLogRow < 0)
            std::printf("    (the log row's moment was not seen: the whole handler counted)\n");
    }

    // The memory bar starts the verdict, and every size's time ratio must also pass.
    bool met = growthMb <= kMemoryBarMb;
    std::printf("== summary (medians; load %s)\n", qPrintable(Bench::LoadAverage()));
    std::printf("  %9s %12s %12s %7s %10s %12s\n", "new rows", "wizard ms", "reference ms", "ratio",
                "limit ms", "start-up ms");
    for (const SizeFigures& f : measured) {
        const double ratio = Bench::Median(f.wizard) / Bench::Median(f.reference);
        met = met && ratio <= kTimeBar;
        std::printf("  %9d %12.1f %12.1f %7.2f %10.1f %12.1f\n", f.rows, Bench::Median(f.wizard),
                    Bench::Median(f.reference), ratio, Bench::Median(f.limit),
                    Bench::Median(f.startup));
    }
    std::printf("bars: time at most %.2fx the reference, memory at most %.0f MB above 10 rows: "
                "%s%s\n",
                kTimeBar, kMemoryBarMb, met ? "PASS" : "FAIL",
                pairsGiven > 0 && pairsGiven < 5 ? " (fewer than 5 pairs: indicative only)" : "");
    // Only the two moved packages are removed; the sites stay, in a --keep directory or until the
    // temporary directory goes.
    for (const QString& side : {QStringLiteral("wizard"), QStringLiteral("reference")})
        QFile::remove(root + QLatin1Char('/') + side + QStringLiteral(".mdb"));
    // 0 when every bar is met, 3 when one is missed.
    return met ? 0 : 3;
}

} // namespace

// The same program serves as parent and as child. --run picks wizard, reference or limit; no --run
// starts the parent.
int main(int argc, char** argv)
{
    const QString mode = Bench::ArgumentAfter(argc, argv, "--run");
    const QString site = Bench::ArgumentAfter(argc, argv, "--site");
    if (mode == QLatin1String("wizard")) {
        // Called before the QApplication is constructed, and only for the wizard side, the one
        // that loads a window.
        Bench::UseOffscreenWindows();
        QApplication app(argc, argv);
        return RunWizard(site);
    }
    QCoreApplication app(argc, argv);
    if (mode == QLatin1String("reference"))
        return RunReference(site);
    if (mode == QLatin1String("limit"))
        return RunLimit(site + QStringLiteral("/Repository"),
                        Bench::ArgumentAfter(argc, argv, "--bytes").toLongLong());
    if (!mode.isEmpty())
        Fail(QStringLiteral("unknown --run %1").arg(mode));
    return RunParent(app);
}
