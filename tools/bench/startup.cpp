// The start-up, from loading the window until it stands at Ready: its sync
// calls, and its time against the size of the archive and of the log.
//
//  - Sync calls: the start-up of a site with nothing to package runs under
//    strace (when installed); the calls between the start of the window's
//    load and its end are counted, on a second start (the first one also
//    makes temp/ and Repository/).
//  - The archive: two sites with 10 new rows each, one with 10 packages in
//    Repository, one with 10,000 (hard links of one real package, named as
//    the wizard names them). Their start-ups alternate, each in a fresh
//    process, and the medians are compared.
//  - The log: a third site whose log marks 1,000,000 rows as packaged, with
//    10 new rows, against the site with 10 packages (--packaged-rows 0 leaves
//    it out).
//
//   qtm-bench-startup [--packages N] [--packaged-rows N] [--pairs N] [--keep DIR] [--no-strace]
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
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kSyncBar = 5;
constexpr double kArchiveBar = 1.1;
constexpr double kLogBar = 1.5;

using Bench::Fail;

// ---------------------------------------------------------------- one start

int RunStartup(const QString& site)
{
    Bench::PointAt(site);
    const Bench::LoadedWindow window = Bench::LoadWindow();
    const frmMain::Step step = window.form->CurrentStep();
    Bench::Report("startup_ms", window.startupMs);
    Bench::Report("peak_kb", double(Bench::PeakResidentKb()));
    Bench::Report("step", step == frmMain::Step::Ready              ? QStringLiteral("ready")
                          : step == frmMain::Step::NothingToPackage ? QStringLiteral("nothing")
                                                                    : QStringLiteral("problem"));
    return 0;
}

// ---------------------------------------------------------------- the sites

struct Site
{
    QString directory;
    QString label;
    QString expected; // the step the start-up ends in
    std::vector<double> times;
};

// A site whose log marks its first candidates and tests as packaged, with
// newRows rows added after them and packages in its Repository.
void MakeSite(const Site& site, int packagedCandidates, int packagedTests, int newRows,
              int packages)
{
    if (QFileInfo::exists(site.directory + QStringLiteral("/dbLocal.mdb"))) {
        std::printf("  reusing %s\n", qPrintable(site.directory));
        return;
    }
    QElapsedTimer timer;
    timer.start();
    SiteMaker::Options options;
    options.directory = site.directory;
    options.candidates = packagedCandidates;
    options.tests = packagedTests;
    options.qtmTests = 0;
    options.logRows = {
        {QDateTime(QDate(2026, 11, 30), QTime(9, 0)), packagedCandidates, packagedTests, 0}};
    const QString local = site.directory + QStringLiteral("/dbLocal.mdb");
    try {
        SiteMaker::MakeSite(options);
        if (newRows > 0) {
            SiteMaker::AddCandidates(local, newRows * 4 / 10, 2);
            SiteMaker::AddTests(local, newRows * 3 / 10, 2);
            SiteMaker::AddQtmTests(local, newRows - newRows * 4 / 10 - newRows * 3 / 10, 2);
        }
    } catch (const std::exception& e) {
        Fail(QStringLiteral("cannot make the site: %1").arg(QString::fromLocal8Bit(e.what())));
    }

    // The archive: one real package (the template with its tables) under
    // every name, by hard links, a day's 26 letters at a time going back.
    const QString repository = site.directory + QStringLiteral("/Repository");
    QDir().mkpath(repository);
    QFile::setPermissions(repository,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QString first;
    for (int i = 0; i < packages; ++i) {
        const QDate day = QDate(2026, 12, 12).addDays(-(i / 26));
        const QString path = repository + QLatin1Char('/') +
                             mdlDatabase::PackageFileName(day, QLatin1Char(char('a' + i % 26)));
        if (first.isEmpty()) {
            if (!QFile::copy(site.directory + QStringLiteral("/package/dbDistribute.mdb"), path))
                Fail(QStringLiteral("cannot make %1").arg(path));
            first = path;
        } else if (::link(QFile::encodeName(first).constData(),
                          QFile::encodeName(path).constData()) != 0) {
            Fail(QStringLiteral("cannot link %1").arg(path));
        }
    }
    std::printf("  %s made in %.1f s\n", qPrintable(site.label), timer.elapsed() / 1000.0);
}

Bench::Child Start(const Site& site, const QString& straceLog = QString())
{
    const Bench::Child child = Bench::RunSelf({QStringLiteral("--run"), QStringLiteral("startup"),
                                               QStringLiteral("--site"), site.directory},
                                              straceLog);
    if (child.text("step") != site.expected)
        Fail(QStringLiteral("%1: the start-up ended at \"%2\", not \"%3\"")
                 .arg(site.label, child.text("step"), site.expected));
    return child;
}

int RunParent(QCoreApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The start-up: its sync calls, and its time against the archive's size"));
    parser.addHelpOption();
    const QCommandLineOption packagesOption(
        QStringLiteral("packages"),
        QStringLiteral("Packages in the large archive (default 10000)."), QStringLiteral("N"),
        QStringLiteral("10000"));
    const QCommandLineOption rowsOption(
        QStringLiteral("packaged-rows"),
        QStringLiteral("Rows the log marks as packaged on the third site (default 1000000; 0 "
                       "leaves that site out)."),
        QStringLiteral("N"), QStringLiteral("1000000"));
    const QCommandLineOption pairsOption(QStringLiteral("pairs"),
                                         QStringLiteral("Measured rounds (default 15)."),
                                         QStringLiteral("N"), QStringLiteral("15"));
    const QCommandLineOption keepOption(QStringLiteral("keep"),
                                        QStringLiteral("Make (or reuse) the sites in DIR."),
                                        QStringLiteral("DIR"));
    const QCommandLineOption noStraceOption(QStringLiteral("no-strace"),
                                            QStringLiteral("Do not count sync calls."));
    parser.addOptions({packagesOption, rowsOption, pairsOption, keepOption, noStraceOption});
    parser.process(app);
    const int packages = std::max(1, parser.value(packagesOption).toInt());
    const int packagedRows = std::max(0, parser.value(rowsOption).toInt());
    const int pairs = std::max(1, parser.value(pairsOption).toInt());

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
    qputenv("XDG_CONFIG_HOME", configHome.toLocal8Bit());

    std::printf("qtm-bench-startup: the start-up until the window stands at Ready\n");
    std::printf("load before: %s\n", qPrintable(Bench::LoadAverage()));
    std::printf("files in: %s\n", qPrintable(Bench::FileSystemOf(root)));
    std::printf("== sites\n");
    std::fflush(stdout);
    Site idle{root + QStringLiteral("/idle"),
              QStringLiteral("nothing to package"),
              QStringLiteral("nothing"),
              {}};
    Site few{root + QStringLiteral("/few"),
             QStringLiteral("10 packages, 10 new rows"),
             QStringLiteral("ready"),
             {}};
    Site many{root + QStringLiteral("/many-%1").arg(packages),
              QStringLiteral("%1 packages, 10 new rows").arg(packages),
              QStringLiteral("ready"),
              {}};
    Site rows{root + QStringLiteral("/rows-%1").arg(packagedRows),
              QStringLiteral("%1 packaged rows, 10 new").arg(packagedRows),
              QStringLiteral("ready"),
              {}};
    MakeSite(idle, 4, 6, 0, 0);
    MakeSite(few, 4, 6, 10, 10);
    MakeSite(many, 4, 6, 10, packages);
    if (packagedRows > 0)
        MakeSite(rows, packagedRows / 4, packagedRows - packagedRows / 4, 10, 10);

    std::printf("== sync calls (site with nothing to package)\n");
    int syncs = -1;
    if (parser.isSet(noStraceOption)) {
        std::printf("  not counted (--no-strace)\n");
    } else if (!Bench::HaveStrace()) {
        std::printf("  not counted: strace (Debian package strace) is not installed or may "
                    "not trace here\n");
    } else {
        const QString firstLog = root + QStringLiteral("/first-start.strace");
        const QString log = root + QStringLiteral("/start.strace");
        Start(idle, firstLog);
        Start(idle, log);
        syncs = Bench::CountSyncs(log, "startup", "ready");
        std::printf("  %d sync calls from the window's load to its end, the first start %d "
                    "(bar %d): %s\n",
                    syncs, Bench::CountSyncs(firstLog, "startup", "ready"), kSyncBar,
                    syncs >= 0 && syncs <= kSyncBar ? "PASS" : "FAIL");
    }
    std::fflush(stdout);

    std::printf("== start-up time, fresh processes in turn\n");
    std::vector<Site*> timed{&few, &many};
    if (packagedRows > 0)
        timed.push_back(&rows);
    for (Site* site : timed)
        Start(*site); // one untimed start each: the files are in the cache for all alike
    std::vector<double> peaks;
    for (int pair = 0; pair < pairs; ++pair) {
        std::vector<Site*> order = timed;
        if (pair % 2)
            std::reverse(order.begin(), order.end());
        for (Site* site : order) {
            const Bench::Child child = Start(*site);
            site->times.push_back(child.number("startup_ms"));
            peaks.push_back(child.number("peak_kb") / 1024.0);
        }
    }
    for (const Site* site : timed)
        std::printf("  %-32s %s\n", qPrintable(site->label),
                    qPrintable(Bench::Describe(site->times)));
    std::printf("  peak RSS of a start          %s\n", qPrintable(Bench::Describe(peaks, "MB")));
    const double archiveRatio = Bench::Median(many.times) / Bench::Median(few.times);
    std::printf("  ratio %d packages / 10: %.2f (bar %.1f): %s; of the minimums %.2f\n", packages,
                archiveRatio, kArchiveBar, archiveRatio <= kArchiveBar ? "PASS" : "FAIL",
                Bench::Summarise(many.times).min / Bench::Summarise(few.times).min);
    bool met = archiveRatio <= kArchiveBar && (syncs < 0 || syncs <= kSyncBar);
    if (packagedRows > 0) {
        const double logRatio = Bench::Median(rows.times) / Bench::Median(few.times);
        std::printf("  ratio %d packaged rows / 10 rows: %.2f (bar %.1f): %s\n", packagedRows,
                    logRatio, kLogBar, logRatio <= kLogBar ? "PASS" : "FAIL");
        met = met && logRatio <= kLogBar;
    }
    std::printf("  load: %s\n", qPrintable(Bench::LoadAverage()));
    std::printf("bars: at most %d sync calls, at most %.1fx with %d packages", kSyncBar,
                kArchiveBar, packages);
    if (packagedRows > 0)
        std::printf(", at most %.1fx with %d packaged rows", kLogBar, packagedRows);
    std::printf(": %s\n", met ? "PASS" : "FAIL");
    return met ? 0 : 3;
}

} // namespace

int main(int argc, char** argv)
{
    const QString mode = Bench::ArgumentAfter(argc, argv, "--run");
    if (mode == QLatin1String("startup")) {
        Bench::UseOffscreenWindows();
        QApplication app(argc, argv);
        return RunStartup(Bench::ArgumentAfter(argc, argv, "--site"));
    }
    QCoreApplication app(argc, argv);
    if (!mode.isEmpty())
        Fail(QStringLiteral("unknown --run %1").arg(mode));
    return RunParent(app);
}
