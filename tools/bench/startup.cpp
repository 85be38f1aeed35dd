// Start-up time against the rows already packaged.
//
// Two sites: one whose log marks 1,000,000 rows as packaged and that has 10
// new rows, one with 10 rows in all. The start-up work (locating the data
// files, preparing the databases, selecting the new rows) is timed on each,
// several times, and the medians are compared: the big site must start within
// 1.5 times the small one's time.
//
//   qtm-bench-startup [--keep DIR] [--repetitions N] [--candidates N] [--tests N]

#include "wizard/ViewInterfaces.h"
#include "wizard/mdlGlobal.h"
#include "benchsupport/BenchSupport.h"
#include "wizard/mdlDatabase.h"
#include "sitemaker/SiteMaker.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double kLimit = 1.5;

struct Site
{
    QString directory;
    QString label;
    std::vector<double> times; // milliseconds
};

// One start-up; returns the milliseconds it took and checks that it found
// the expected number of new rows.
double TimeOneStart(const Site& site, int expectedNewRows)
{
    using namespace mdlGlobal;
    Reset();
    Bench::PointAt(site.directory);
    Bench::NullView view;
    QElapsedTimer timer;
    timer.start();
    const bool located = mdlDatabase::LocateDataFiles(view);
    bool selected = false;
    if (located) {
        mdlDatabase::PrepareDatabases();
        selected = mdlDatabase::SelectNewRecords();
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (!located || !selected) {
        std::fprintf(stderr, "%s: start-up found no data or no new rows\n", qPrintable(site.label));
        std::exit(2);
    }
    int found = 0;
    for (Recordset* set : {rsNewCandidate.get(), rsNewTest.get(), rsNewQtmTest.get()}) {
        if (!(set->Eof() && set->Bof())) {
            set->MoveLast();
            found += set->RecordCount();
        }
    }
    if (found != expectedNewRows) {
        std::fprintf(stderr, "%s: %d new rows selected, %d expected\n", qPrintable(site.label),
                     found, expectedNewRows);
        std::exit(2);
    }
    Reset();
    return ms;
}

void MakeSites(const QString& root, Site& big, Site& small, int candidates, int tests)
{
    QElapsedTimer timer;
    timer.start();
    SiteMaker::Options options;
    options.directory = big.directory;
    options.candidates = candidates;
    options.tests = tests;
    options.qtmTests = 0;
    options.logRows = {{QDateTime(QDate(2026, 11, 30), QTime(9, 0)), candidates, tests, 0}};
    SiteMaker::MakeSite(options);
    const QString local = big.directory + QStringLiteral("/dbLocal.mdb");
    SiteMaker::AddCandidates(local, 4, 2);
    SiteMaker::AddTests(local, 3, 2);
    SiteMaker::AddQtmTests(local, 3, 2);

    SiteMaker::Options few;
    few.directory = small.directory;
    few.candidates = 4;
    few.tests = 3;
    few.qtmTests = 3;
    SiteMaker::MakeSite(few);
    std::printf("sites made under %s in %.1f s\n", qPrintable(root), timer.elapsed() / 1000.0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Start-up time against packaged rows"));
    parser.addHelpOption();
    const QCommandLineOption keepOption(QStringLiteral("keep"),
                                        QStringLiteral("Make (or reuse) the sites in DIR."),
                                        QStringLiteral("DIR"));
    const QCommandLineOption repsOption(QStringLiteral("repetitions"),
                                        QStringLiteral("Timed starts per site (default 7)."),
                                        QStringLiteral("N"), QStringLiteral("7"));
    const QCommandLineOption candOption(QStringLiteral("candidates"),
                                        QStringLiteral("Packaged candidates (default 250000)."),
                                        QStringLiteral("N"), QStringLiteral("250000"));
    const QCommandLineOption testOption(QStringLiteral("tests"),
                                        QStringLiteral("Packaged tests (default 750000)."),
                                        QStringLiteral("N"), QStringLiteral("750000"));
    parser.addOptions({keepOption, repsOption, candOption, testOption});
    parser.process(app);

    const int repetitions = std::max(1, parser.value(repsOption).toInt());
    const int candidates = parser.value(candOption).toInt();
    const int tests = parser.value(testOption).toInt();

    QTemporaryDir scratch;
    QString root;
    if (parser.isSet(keepOption)) {
        root = QDir(parser.value(keepOption)).absolutePath();
        QDir().mkpath(root);
    } else {
        if (!scratch.isValid()) {
            std::fprintf(stderr, "cannot make a temporary directory\n");
            return 1;
        }
        root = scratch.path();
    }
    // The settings go to a private home, never the user's own.
    const QString configHome = root + QStringLiteral("/config");
    QDir().mkpath(configHome);
    qputenv("XDG_CONFIG_HOME", configHome.toLocal8Bit());

    Site big{root + QStringLiteral("/big"), QStringLiteral("1,000,000 packaged + 10 new"), {}};
    Site small{root + QStringLiteral("/small"), QStringLiteral("10 rows in all"), {}};
    big.label = QStringLiteral("%1 packaged + 10 new").arg(candidates + tests);
    if (QFileInfo::exists(big.directory + QStringLiteral("/dbLocal.mdb")) &&
        QFileInfo::exists(small.directory + QStringLiteral("/dbLocal.mdb"))) {
        std::printf("reusing the sites in %s\n", qPrintable(root));
    } else {
        try {
            MakeSites(root, big, small, candidates, tests);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "cannot make the sites: %s\n", e.what());
            return 1;
        }
    }

    // One untimed start each warms the file cache; then the two alternate.
    TimeOneStart(big, 10);
    TimeOneStart(small, 10);
    for (int i = 0; i < repetitions; ++i) {
        big.times.push_back(TimeOneStart(big, 10));
        small.times.push_back(TimeOneStart(small, 10));
    }

    for (const Site* site : {&big, &small}) {
        std::printf("%-32s median %8.2f ms  (min %.2f, max %.2f, %d starts)\n",
                    qPrintable(site->label), Bench::Median(site->times),
                    *std::min_element(site->times.begin(), site->times.end()),
                    *std::max_element(site->times.begin(), site->times.end()), repetitions);
    }
    const double ratio = Bench::Median(big.times) / Bench::Median(small.times);
    std::printf("ratio big/small: %.2f (limit %.1f): %s\n", ratio, kLimit,
                ratio <= kLimit ? "PASS" : "FAIL");
    return ratio <= kLimit ? 0 : 3;
}
