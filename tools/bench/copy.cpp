// The packaging copy against SQLite doing the same copy by itself.
//
// One site with new candidates, tests and QTM tests (1,000,000 rows by
// default). Each round packages them twice into a fresh copy of the emptied
// template: once through the wizard (CopyNewRecords and WriteTransactionLog
// after a full start-up), once as three INSERT ... SELECT statements in one
// transaction on an attached package. The order alternates between rounds.
// The wizard's time should be within 2.0 times SQLite's, and its copy should
// grow the peak resident memory by at most 64 MB over the state after
// start-up, whatever the number of rows.
//
//   qtm-bench-copy [--candidates N] [--tests N] [--qtm-tests N] [--rounds N] [--keep DIR]

#include "wizard/ViewInterfaces.h"
#include "wizard/mdlGlobal.h"
#include "benchsupport/BenchSupport.h"
#include "wizard/mdlDatabase.h"
#include "sitemaker/SiteMaker.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

constexpr double kTimeLimit = 2.0;
constexpr double kMemoryLimitMb = 64.0;

[[noreturn]] void Fail(const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
    std::exit(2);
}

// A figure from /proc/self/status in kB ("VmHWM", "VmRSS").
long StatusKb(const char* name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(name) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    return -1;
}

// Brings the peak (VmHWM) down to the present resident size.
bool ResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return bool(clear);
}

void Exec(sqlite3* db, const std::string& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string text = error ? error : "error";
        sqlite3_free(error);
        Fail(text + " in " + sql);
    }
}

const char* const kAsRead = "ss_no, first_name, last_name, birth_date, sex, h_addr1, h_city, "
                            "h_st, h_zip, h_phone, o_phone";
const char* const kNullAsEmpty[] = {"f_phone", "race",   "o_name", "o_addr1", "o_city",
                                    "o_st",    "o_zip",  "email",  "cur_pos", "cur_years",
                                    "juris",   "ty_org", "stat"};

std::string CandidateCopy(long mark)
{
    std::string targets = kAsRead;
    std::string sources = kAsRead;
    for (const char* column : kNullAsEmpty) {
        targets += std::string(", ") + column;
        sources += std::string(", coalesce(") + column + ", '')";
    }
    return "INSERT INTO pkg.tblCandidate (" + targets + ") SELECT " + sources +
           " FROM tblCandidate WHERE candidate_id > " + std::to_string(mark) +
           " ORDER BY candidate_id";
}

// SQLite's own copy of the same rows into package; returns milliseconds.
double SqliteCopy(const QString& local, const QString& templatePath, const QString& package,
                  long candMark, long testMark, long qtmMark)
{
    QElapsedTimer timer;
    timer.start();
    if (!QFile::copy(templatePath, package))
        Fail("cannot copy the template to " + package.toStdString());
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(local.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK)
        Fail("cannot open " + local.toStdString());
    Exec(db, "ATTACH DATABASE '" + package.toStdString() + "' AS pkg");
    Exec(db, "BEGIN");
    Exec(db, CandidateCopy(candMark));
    Exec(db, "INSERT INTO pkg.tblTest (ss_no, date_exam, total_answered, score, Type) "
             "SELECT ss_no, date_exam, total_answered, score, '04050' FROM tblTest "
             "WHERE test_id > " +
                 std::to_string(testMark) + " ORDER BY test_id");
    Exec(db, "INSERT INTO pkg.tblTest (ss_no, date_exam, total_answered, score, Type) "
             "SELECT ss_no, date_exam, total_answered, score, Type FROM tblQtmTest "
             "WHERE test_id > " +
                 std::to_string(qtmMark) + " ORDER BY test_id");
    Exec(db, "COMMIT");
    sqlite3_close(db);
    return double(timer.nsecsElapsed()) / 1e6;
}

// The same copy row by row through the C API, as an engine that appends
// one row per INSERT could do at best: one cursor per source table on the
// local file, one prepared INSERT on the package, values handed over as
// SQLite's own; returns milliseconds.
double RowByRowCopy(const QString& local, const QString& templatePath, const QString& package,
                    long candMark, long testMark, long qtmMark)
{
    QElapsedTimer timer;
    timer.start();
    if (!QFile::copy(templatePath, package))
        Fail("cannot copy the template to " + package.toStdString());
    sqlite3* source = nullptr;
    sqlite3* target = nullptr;
    if (sqlite3_open_v2(local.toUtf8().constData(), &source, SQLITE_OPEN_READONLY, nullptr) !=
            SQLITE_OK ||
        sqlite3_open_v2(package.toUtf8().constData(), &target, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK)
        Fail("cannot open the files of the row-by-row copy");
    auto prepare = [](sqlite3* db, const std::string& sql) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            Fail(std::string(sqlite3_errmsg(db)) + " in " + sql);
        return stmt;
    };
    // Copies every row of select into insert; columns at or after nullAsEmpty
    // turn a Null into ''; a fixed type text goes last when given.
    auto copy = [&](const std::string& select, const std::string& insert, int nullAsEmpty,
                    const char* type) {
        sqlite3_stmt* from = prepare(source, select);
        sqlite3_stmt* to = prepare(target, insert);
        const int columns = sqlite3_column_count(from);
        while (sqlite3_step(from) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                sqlite3_value* v = sqlite3_column_value(from, c);
                if (c >= nullAsEmpty && sqlite3_value_type(v) == SQLITE_NULL)
                    sqlite3_bind_text(to, c + 1, "", 0, SQLITE_STATIC);
                else
                    sqlite3_bind_value(to, c + 1, v);
            }
            if (type)
                sqlite3_bind_text(to, columns + 1, type, -1, SQLITE_STATIC);
            if (sqlite3_step(to) != SQLITE_DONE)
                Fail(std::string(sqlite3_errmsg(target)) + " in " + insert);
            sqlite3_reset(to);
        }
        sqlite3_finalize(from);
        sqlite3_finalize(to);
    };
    std::string columns = kAsRead;
    for (const char* column : kNullAsEmpty)
        columns += std::string(", ") + column;
    const std::string marks24 = "?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?";
    const std::string testInsert =
        "INSERT INTO tblTest (ss_no, date_exam, total_answered, score, Type) VALUES (?,?,?,?,?)";
    Exec(target, "BEGIN");
    copy("SELECT " + columns + " FROM tblCandidate WHERE candidate_id > " +
             std::to_string(candMark) + " ORDER BY candidate_id",
         "INSERT INTO tblCandidate (" + columns + ") VALUES (" + marks24 + ")", 11, nullptr);
    copy("SELECT ss_no, date_exam, total_answered, score FROM tblTest WHERE test_id > " +
             std::to_string(testMark) + " ORDER BY test_id",
         testInsert, 99, "04050");
    copy("SELECT ss_no, date_exam, total_answered, score, Type FROM tblQtmTest WHERE test_id > " +
             std::to_string(qtmMark) + " ORDER BY test_id",
         testInsert, 99, nullptr);
    Exec(target, "COMMIT");
    sqlite3_close(source);
    sqlite3_close(target);
    return double(timer.nsecsElapsed()) / 1e6;
}

struct WizardRun
{
    double ms = 0;
    double growthMb = 0;
    double startupGrowthMb = 0;
    QString package;
    int rows = 0;
};

// A full start-up, then the copy and the log row, timed and measured.
WizardRun WizardCopy(const QString& site)
{
    using namespace mdlGlobal;
    Reset();
    Bench::PointAt(site);
    WizardRun run;
    const long beforeStart = StatusKb("VmRSS");
    Bench::NullView view;
    if (!mdlDatabase::LocateDataFiles(view))
        Fail("the site was not found");
    mdlDatabase::PrepareDatabases();
    if (!mdlDatabase::SelectNewRecords())
        Fail("nothing new to package");
    if (!ResetPeak())
        Fail("cannot reset the peak resident size (/proc/self/clear_refs)");
    const long idle = StatusKb("VmHWM");
    run.startupGrowthMb = (idle - beforeStart) / 1024.0;

    Bench::NullView progress;
    QElapsedTimer timer;
    timer.start();
    run.rows = mdlDatabase::CopyNewRecords(progress);
    if (run.rows > 0)
        mdlDatabase::WriteTransactionLog();
    run.ms = double(timer.nsecsElapsed()) / 1e6;
    run.growthMb = (StatusKb("VmHWM") - idle) / 1024.0;
    run.package = strPackagePath;
    Reset();
    return run;
}

long MaxId(const QString& local, const char* sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(local.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    long value = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        value = long(sqlite3_column_int64(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return value;
}

// Both packages hold the same rows in the same order.
void CheckSame(const QString& wizardPackage, const QString& sqlitePackage)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(wizardPackage.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    Exec(db, "ATTACH DATABASE '" + sqlitePackage.toStdString() + "' AS other");
    for (const char* table : {"tblCandidate", "tblTest"}) {
        const std::string sql = std::string("SELECT count(*) FROM (SELECT * FROM main.") + table +
                                " EXCEPT SELECT * FROM other." + table +
                                "), (SELECT count(*) FROM main." + table +
                                "), (SELECT count(*) FROM other." + table + ")";
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
        if (sqlite3_step(stmt) != SQLITE_ROW || sqlite3_column_int64(stmt, 0) != 0 ||
            sqlite3_column_int64(stmt, 1) != sqlite3_column_int64(stmt, 2))
            Fail(std::string("the two packages differ in ") + table);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Packaging copy against SQLite's own"));
    parser.addHelpOption();
    const QCommandLineOption candOption(QStringLiteral("candidates"),
                                        QStringLiteral("New candidates (default 200000)."),
                                        QStringLiteral("N"), QStringLiteral("200000"));
    const QCommandLineOption testOption(QStringLiteral("tests"),
                                        QStringLiteral("New tests (default 600000)."),
                                        QStringLiteral("N"), QStringLiteral("600000"));
    const QCommandLineOption qtmOption(QStringLiteral("qtm-tests"),
                                       QStringLiteral("New QTM tests (default 200000)."),
                                       QStringLiteral("N"), QStringLiteral("200000"));
    const QCommandLineOption roundsOption(QStringLiteral("rounds"),
                                          QStringLiteral("Rounds, each copying both ways "
                                                         "(default 2)."),
                                          QStringLiteral("N"), QStringLiteral("2"));
    const QCommandLineOption keepOption(QStringLiteral("keep"),
                                        QStringLiteral("Make (or reuse) the site in DIR."),
                                        QStringLiteral("DIR"));
    parser.addOptions({candOption, testOption, qtmOption, roundsOption, keepOption});
    parser.process(app);
    const int candidates = parser.value(candOption).toInt();
    const int tests = parser.value(testOption).toInt();
    const int qtmTests = parser.value(qtmOption).toInt();
    const int rounds = std::max(1, parser.value(roundsOption).toInt());

    QTemporaryDir scratch;
    QString root;
    if (parser.isSet(keepOption)) {
        root = QDir(parser.value(keepOption)).absolutePath();
        QDir().mkpath(root);
    } else {
        if (!scratch.isValid())
            Fail("cannot make a temporary directory");
        root = scratch.path();
    }
    const QString configHome = root + QStringLiteral("/config");
    QDir().mkpath(configHome);
    qputenv("XDG_CONFIG_HOME", configHome.toLocal8Bit());

    const QString site = root + QStringLiteral("/site");
    const QString local = site + QStringLiteral("/dbLocal.mdb");
    const QString templatePath = site + QStringLiteral("/package/dbDistribute.mdb");
    if (QFileInfo::exists(local)) {
        std::printf("reusing the site in %s\n", qPrintable(site));
    } else {
        QElapsedTimer timer;
        timer.start();
        SiteMaker::Options options;
        options.directory = site;
        options.candidates = candidates;
        options.tests = tests;
        options.qtmTests = qtmTests;
        try {
            SiteMaker::MakeSite(options);
        } catch (const std::exception& e) {
            Fail(std::string("cannot make the site: ") + e.what());
        }
        std::printf("site made in %.1f s\n", timer.elapsed() / 1000.0);
    }
    const long logRows = MaxId(local, "SELECT count(*) FROM tblTransactionLog");
    const long lastLogId = MaxId(local, "SELECT coalesce(max(tr_id), 0) FROM tblTransactionLog");
    long candMark = -1, testMark = -1, qtmMark = -1;
    if (logRows > 0) {
        candMark = MaxId(local, "SELECT cand_id_end FROM tblTransactionLog ORDER BY tr_id DESC");
        testMark = MaxId(local, "SELECT test_id_end FROM tblTransactionLog ORDER BY tr_id DESC");
        qtmMark = MaxId(local, "SELECT qtm_id_end FROM tblTransactionLog ORDER BY tr_id DESC");
    }
    const long newRows = MaxId(
        local, ("SELECT (SELECT count(*) FROM tblCandidate WHERE candidate_id > " +
                std::to_string(candMark) + ") + (SELECT count(*) FROM tblTest WHERE test_id > " +
                std::to_string(testMark) + ") + (SELECT count(*) FROM tblQtmTest WHERE test_id > " +
                std::to_string(qtmMark) + ")")
                   .c_str());
    std::printf("new rows: %ld\n", newRows);

    std::vector<double> wizardTimes, sqliteTimes, rowTimes;
    double worstGrowth = 0;
    for (int round = 0; round < rounds; ++round) {
        const QString sqlitePackage = root + QStringLiteral("/sqlite-package.mdb");
        QFile::remove(sqlitePackage);
        auto runSqlite = [&] {
            sqliteTimes.push_back(
                SqliteCopy(local, templatePath, sqlitePackage, candMark, testMark, qtmMark));
            std::printf("  round %d  sqlite  %9.1f ms\n", round + 1, sqliteTimes.back());
        };
        auto runRowByRow = [&] {
            const QString rowPackage = root + QStringLiteral("/row-package.mdb");
            QFile::remove(rowPackage);
            rowTimes.push_back(
                RowByRowCopy(local, templatePath, rowPackage, candMark, testMark, qtmMark));
            std::printf("  round %d  rows    %9.1f ms\n", round + 1, rowTimes.back());
            CheckSame(rowPackage, sqlitePackage);
            QFile::remove(rowPackage);
        };
        WizardRun run;
        auto runWizard = [&] {
            run = WizardCopy(site);
            if (run.rows != newRows)
                Fail("the wizard copied " + std::to_string(run.rows) + " rows, expected " +
                     std::to_string(newRows));
            // The next round starts from the same marks again.
            sqlite3* db = nullptr;
            sqlite3_open_v2(local.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
            Exec(db, "DELETE FROM tblTransactionLog WHERE tr_id > " + std::to_string(lastLogId));
            sqlite3_close(db);
            wizardTimes.push_back(run.ms);
            worstGrowth = std::max(worstGrowth, run.growthMb);
            std::printf("  round %d  wizard  %9.1f ms  peak RSS growth %.1f MB "
                        "(start-up itself %.1f MB)\n",
                        round + 1, run.ms, run.growthMb, run.startupGrowthMb);
        };
        if (round % 2 == 0) {
            runWizard();
            runSqlite();
        } else {
            runSqlite();
            runWizard();
        }
        runRowByRow();
        std::fflush(stdout);
        CheckSame(run.package, sqlitePackage);
        QFile::remove(run.package);
        QFile::remove(sqlitePackage);
    }

    const double wizard = Bench::Median(wizardTimes);
    const double sqlite = Bench::Median(sqliteTimes);
    const double ratio = wizard / sqlite;
    std::printf("wizard copy   median %9.1f ms  (%.0f rows/s)\n", wizard, newRows / wizard * 1000);
    std::printf("sqlite copy   median %9.1f ms  (%.0f rows/s)\n", sqlite, newRows / sqlite * 1000);
    const double rows = Bench::Median(rowTimes);
    std::printf("row by row    median %9.1f ms  (C API, one INSERT per row: %.2f x sqlite)\n", rows,
                rows / sqlite);
    std::printf("time ratio wizard/sqlite: %.2f (target %.1f): %s\n", ratio, kTimeLimit,
                ratio <= kTimeLimit ? "PASS" : "FAIL");
    std::printf("peak RSS growth during the copy: %.1f MB (limit %.0f MB): %s\n", worstGrowth,
                kMemoryLimitMb, worstGrowth <= kMemoryLimitMb ? "PASS" : "FAIL");
    return ratio <= kTimeLimit && worstGrowth <= kMemoryLimitMb ? 0 : 3;
}
