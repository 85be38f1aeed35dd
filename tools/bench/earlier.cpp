// How long the Earlier Packages window takes to appear, against the size of
// the archive.
//
// Two sites: one with 10 packages in its archive, one with 10,000 (hard
// links to one small package, so that the archive costs no disk space). The
// window is opened on each, alternately, several times; from its
// construction until it has been shown and painted is the time it takes to
// appear. The medians are compared: with 10,000 packages the window must
// appear within 1.2 times the time it takes with 10. The time until every
// name is listed and until every package is read are printed as well.
//
//   qtm-bench-earlier [--repetitions N] [--packages N]
//
// Exits with 0 when the bar is met, 3 when it is missed, 2 when the run itself
// failed.

#include "benchsupport/BenchSupport.h"
#include "sitemaker/SiteMaker.h"
#include "ui/frmEarlierPackages.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kLimit = 1.2;

struct Archive
{
    QString repository;
    int packages = 0;
    std::vector<double> appears, listed, read; // milliseconds
};

// Records when the window is first painted.
class FirstPaint : public QObject
{
public:
    qint64 atNs = -1;
    const QElapsedTimer* timer = nullptr;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && atNs < 0)
            atNs = timer->nsecsElapsed();
        return false;
    }
};

void MakeArchive(const QString& root, Archive& archive, int count)
{
    SiteMaker::Options options;
    options.directory = root;
    options.candidates = 5;
    options.tests = 5;
    options.qtmTests = 1;
    SiteMaker::MakeSite(options);
    archive.repository = root + QStringLiteral("/Repository/");
    archive.packages = count;
    QDir().mkpath(archive.repository);
    const QString first = archive.repository + QStringLiteral("original.db");
    if (!QFile::copy(root + QStringLiteral("/package/dbDistribute.mdb"), first))
        throw std::runtime_error("cannot copy the template");
    const QLocale english(QLocale::English);
    for (int i = 0; i < count; ++i) {
        // A name of its own for each: day, month, year and letter.
        const int letter = i % 26, day = (i / 26) % 28 + 1, month = (i / 26 / 28) % 12 + 1,
                  year = 2026 - i / 26 / 28 / 12;
        const QString name = english.standaloneMonthName(month) +
                             QStringLiteral("%1%2").arg(day, 2, 10, QLatin1Char('0')).arg(year) +
                             QChar(u'a' + letter) + QStringLiteral(".mdb");
        if (::link(QFile::encodeName(first).constData(),
                   QFile::encodeName(archive.repository + name).constData()) != 0)
            throw std::runtime_error("cannot link a package");
    }
}

// Opens the window and waits until it is painted and every name is listed;
// with untilRead, until every package is read as well.
void OpenOnce(Archive& archive, bool untilRead)
{
    QElapsedTimer timer;
    FirstPaint painted;
    painted.timer = &timer;
    timer.start();
    frmEarlierPackages form(archive.repository, QString());
    form.installEventFilter(&painted);
    form.show();
    auto* list = form.findChild<QTreeWidget*>(QStringLiteral("lstPackages"));
    qint64 listedNs = -1;
    while ((untilRead && form.Filling()) || painted.atNs < 0 || listedNs < 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (listedNs < 0 && list->topLevelItemCount() == archive.packages)
            listedNs = timer.nsecsElapsed();
    }
    const qint64 readNs = timer.nsecsElapsed();
    if (list->topLevelItemCount() != archive.packages) {
        std::fprintf(stderr, "%d packages listed, %d expected\n", list->topLevelItemCount(),
                     archive.packages);
        std::exit(2);
    }
    archive.appears.push_back(double(painted.atNs) / 1e6);
    archive.listed.push_back(double(listedNs) / 1e6);
    if (untilRead)
        archive.read.push_back(double(readNs) / 1e6);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Time until the Earlier Packages window appears, by archive size."));
    parser.addHelpOption();
    QCommandLineOption repetitionsOption(QStringLiteral("repetitions"),
                                         QStringLiteral("Openings on each archive (default 15)."),
                                         QStringLiteral("N"), QStringLiteral("15"));
    QCommandLineOption packagesOption(QStringLiteral("packages"),
                                      QStringLiteral("Packages in the large archive (default "
                                                     "10000)."),
                                      QStringLiteral("N"), QStringLiteral("10000"));
    parser.addOption(repetitionsOption);
    parser.addOption(packagesOption);
    parser.process(app);
    const int repetitions = std::max(1, parser.value(repetitionsOption).toInt());
    const int many = std::max(10, parser.value(packagesOption).toInt());

    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        std::fprintf(stderr, "cannot make a temporary directory\n");
        return 2;
    }
    // The wizard's settings stay in the scratch directory.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.path() + QStringLiteral("/config")));
    Archive small, large;
    try {
        MakeArchive(scratch.path() + QStringLiteral("/small"), small, 10);
        MakeArchive(scratch.path() + QStringLiteral("/large"), large, many);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot make the archives: %s\n", e.what());
        return 2;
    }

    // Once each first, until every package is read: fonts, styles and the
    // file cache are warm afterwards. The timed openings are closed once
    // every name is listed, while the packages are still being read.
    OpenOnce(small, true);
    OpenOnce(large, true);
    small.appears.clear();
    small.listed.clear();
    large.appears.clear();
    large.listed.clear();
    for (int i = 0; i < repetitions; ++i) {
        OpenOnce(i % 2 ? large : small, false);
        OpenOnce(i % 2 ? small : large, false);
    }

    double load[3] = {0, 0, 0};
    FILE* loadavg = std::fopen("/proc/loadavg", "r");
    if (loadavg) {
        if (std::fscanf(loadavg, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3)
            load[0] = load[1] = load[2] = 0;
        std::fclose(loadavg);
    }
    std::printf("load average %.2f %.2f %.2f; %d openings each, medians (every package read: "
                "once):\n",
                load[0], load[1], load[2], repetitions);
    const auto range = [](const std::vector<double>& values) {
        return QStringLiteral("%1 ms (%2-%3)")
            .arg(Bench::Median(values), 0, 'f', 1)
            .arg(*std::min_element(values.begin(), values.end()), 0, 'f', 1)
            .arg(*std::max_element(values.begin(), values.end()), 0, 'f', 1);
    };
    for (const Archive* archive : {&small, &large})
        std::printf("%6d packages: appears %s, every name listed %s, every package read %.1f ms\n",
                    archive->packages, qPrintable(range(archive->appears)),
                    qPrintable(range(archive->listed)), Bench::Median(archive->read));
    const double ratio = Bench::Median(large.appears) / Bench::Median(small.appears);
    std::printf("appears with %d packages / with 10: %.2f (at most %.1f): %s\n", many, ratio,
                kLimit, ratio <= kLimit ? "met" : "NOT MET");
    return ratio <= kLimit ? 0 : 3;
}
