// qtm-make-site: makes a site's data directory for the wizard, or adds new
// rows to one made before.

#include "SiteMaker.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <exception>
#include <stdexcept>

namespace {

// Returns fallback when the option is absent. Otherwise the value must parse as an int of 0 or
// more, and the error names the option by its first name, such as "qtm-tests".
int CountOption(const QCommandLineParser& parser, const QCommandLineOption& option, int fallback)
{
    if (!parser.isSet(option))
        return fallback;
    bool ok = false;
    const int value = parser.value(option).toInt(&ok);
    if (!ok || value < 0)
        throw std::runtime_error(
            QStringLiteral("--%1 needs a whole number of 0 or more, not \"%2\"")
                .arg(option.names().first(), parser.value(option))
                .toStdString());
    return value;
}

void Print(const QString& text)
{
    std::printf("%s\n", text.toLocal8Bit().constData());
}

QString Range(std::int64_t first, std::int64_t last)
{
    // An empty span gives "none". Example: count 0 after a last id of 10 gives Range(11, 10).
    return first > last ? QStringLiteral("none")
                        : QStringLiteral("ids %1..%2").arg(first).arg(last);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qtm-make-site"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Makes a data directory for the QTM Database Assistant Wizard: dbLocal.mdb with "
        "candidates, tests, QTM tests and transaction-log rows, and package/dbDistribute.mdb, "
        "the empty package template.\nWith --add, appends new rows to the dbLocal.mdb of a site "
        "made before; counts not given are then 0 (all three default when none is given)."));
    parser.addHelpOption();
    const QCommandLineOption candidates(QStringLiteral("candidates"),
                                        QStringLiteral("Candidates to make (default 10)."),
                                        QStringLiteral("N"));
    const QCommandLineOption tests(QStringLiteral("tests"),
                                   QStringLiteral("Tests to make (default 20)."),
                                   QStringLiteral("N"));
    const QCommandLineOption qtmTests(QStringLiteral("qtm-tests"),
                                      QStringLiteral("QTM tests to make (default 5)."),
                                      QStringLiteral("N"));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("Seed of the values; the same seed makes the "
                                                 "same rows (default 1)."),
                                  QStringLiteral("S"));
    const QCommandLineOption log(QStringLiteral("log"),
                                 QStringLiteral("A transaction-log row to write, as "
                                                "\"YYYY-MM-DD HH:MM:SS,cand,test,qtm\"; may be "
                                                "given more than once, written in that order."),
                                 QStringLiteral("ROW"));
    const QCommandLineOption add(QStringLiteral("add"),
                                 QStringLiteral("Add rows to the existing site in DIRECTORY."));
    parser.addOptions({candidates, tests, qtmTests, seed, log, add});
    parser.addPositionalArgument(QStringLiteral("DIRECTORY"),
                                 QStringLiteral("The site's data directory."));
    // process() handles --help and rejects unknown options before the code below runs.
    parser.process(app);

    try {
        const QStringList positional = parser.positionalArguments();
        if (positional.size() != 1)
            throw std::runtime_error("give exactly one DIRECTORY (see --help)");
        const QString directory = positional.first();

        SiteMaker::Options options;
        options.directory = directory;
        if (parser.isSet(seed)) {
            bool ok = false;
            options.seed = parser.value(seed).toUInt(&ok);
            if (!ok)
                throw std::runtime_error(
                    QStringLiteral("--seed needs a whole number of 0 or more, not \"%1\"")
                        .arg(parser.value(seed))
                        .toStdString());
        }
        // Log rows are parsed before any file is touched, so a malformed --log leaves the disk
        // untouched.
        for (const QString& row : parser.values(log))
            options.logRows.append(SiteMaker::ParseLogRow(row));

        const bool anyCount =
            parser.isSet(candidates) || parser.isSet(tests) || parser.isSet(qtmTests);
        const bool adding = parser.isSet(add);
        const SiteMaker::Options defaults;
        // With --add and at least one count given, counts not given become 0; otherwise they take
        // the defaults. Example: "--add --tests 3" adds 0 candidates, 3 tests and 0 QTM tests,
        // while "--add" alone adds 10, 20 and 5.
        auto fallback = [&](int value) { return adding && anyCount ? 0 : value; };
        options.candidates = CountOption(parser, candidates, fallback(defaults.candidates));
        options.tests = CountOption(parser, tests, fallback(defaults.tests));
        options.qtmTests = CountOption(parser, qtmTests, fallback(defaults.qtmTests));

        const QString localPath = QDir(directory).filePath(QStringLiteral("dbLocal.mdb"));
        if (!adding) {
            SiteMaker::MakeSite(options);
            Print(QStringLiteral("Made site %1").arg(QFileInfo(directory).absoluteFilePath()));
            // A new site's tables start empty, so each kind's ids run from 1 to its count.
            Print(QStringLiteral("  dbLocal.mdb: %1 candidates (%2), %3 tests (%4), %5 QTM tests "
                                 "(%6), %7 transaction-log rows")
                      .arg(options.candidates)
                      .arg(Range(1, options.candidates))
                      .arg(options.tests)
                      .arg(Range(1, options.tests))
                      .arg(options.qtmTests)
                      .arg(Range(1, options.qtmTests))
                      .arg(options.logRows.size()));
            Print(QStringLiteral("  package/dbDistribute.mdb: empty template"));
            return 0;
        }

        // This check gives a clearer message than SqliteFile's own "not found".
        if (!QFileInfo(localPath).isFile())
            throw std::runtime_error(
                QStringLiteral("%1 not found: make the site first (without --add)")
                    .arg(localPath)
                    .toStdString());
        // Each call opens its own connection and commits on its own, so a failure in a later call
        // leaves the earlier additions in place.
        const std::int64_t lastCandidate =
            SiteMaker::AddCandidates(localPath, options.candidates, options.seed);
        const std::int64_t lastTest = SiteMaker::AddTests(localPath, options.tests, options.seed);
        const std::int64_t lastQtm =
            SiteMaker::AddQtmTests(localPath, options.qtmTests, options.seed);
        for (const SiteMaker::LogRow& row : options.logRows)
            SiteMaker::AddLogRow(localPath, row);
        Print(QStringLiteral("Added to %1").arg(QFileInfo(localPath).absoluteFilePath()));
        // The first new id is derived from the last one returned. Example: last 13 and count 3
        // give ids 11..13.
        Print(QStringLiteral("  %1 candidates (%2), %3 tests (%4), %5 QTM tests (%6), "
                             "%7 transaction-log rows")
                  .arg(options.candidates)
                  .arg(Range(lastCandidate - options.candidates + 1, lastCandidate))
                  .arg(options.tests)
                  .arg(Range(lastTest - options.tests + 1, lastTest))
                  .arg(options.qtmTests)
                  .arg(Range(lastQtm - options.qtmTests + 1, lastQtm))
                  .arg(options.logRows.size()));
        return 0;
    } catch (const std::exception& error) {
        // Every failure, from argument checks to SQLite errors, reaches this handler as one
        // message and exit code 1.
        std::fprintf(stderr, "qtm-make-site: %s\n", error.what());
        return 1;
    }
}
