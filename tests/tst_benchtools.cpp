// The benchmark programs run to their end on tiny sites: each prints the
// figures it is made for, and the copy benchmark finds the wizard's package
// row for row the same as its reference's (it stops with status 2 when not).
// Only that they run and agree is checked here, never their times.

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Holds the result of one benchmark run. The status is -1 when the run did not finish in time or
// did not exit normally. The text holds standard output and standard error together.
struct Output
{
    int status = -1;
    QString text;
};

Output RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    // Merging the channels puts any failure message into the same text the test prints when a
    // check fails.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Output output;
    // Waits two minutes at most. On a timeout the output keeps status -1 and no text, which fails
    // the callers' status checks.
    if (!process.waitForFinished(120000))
        return output;
    // A crash also gives -1, so only the code of a normal exit is ever compared.
    output.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    output.text = QString::fromLocal8Bit(process.readAll());
    return output;
}

// Each pattern matches a line of the output.
void ExpectLines(const QString& text, const QStringList& patterns)
{
    for (const QString& pattern : patterns) {
        // MultilineOption makes ^ and $ match at each line's start and end, so each pattern has to
        // match a whole line found anywhere in the output.
        const QRegularExpression line(pattern, QRegularExpression::MultilineOption);
        // When the check fails, the pattern and the whole output are printed.
        QVERIFY2(line.match(text).hasMatch(),
                 qPrintable(pattern + QStringLiteral(" in:\n") + text));
    }
}

} // namespace

class TestBenchTools : public QObject
{
    Q_OBJECT

private slots:
    void earlierBenchmarkListsBothArchives()
    {
        const Output out = RunTool(QStringLiteral(QTM_BENCH_EARLIER),
                                   {QStringLiteral("--packages"), QStringLiteral("30"),
                                    QStringLiteral("--repetitions"), QStringLiteral("2")});
        // Status 3 passes here, as it does for the copy benchmark: a missed timing bar on a tiny
        // run is not a failure.
        QVERIFY2(out.status == 0 || out.status == 3, qPrintable(out.text));
        // This matches a timing such as "12.3 ms (11.0-14.5)".
        const QString ms = QStringLiteral("[0-9.]+ ms \\([0-9.]+-[0-9.]+\\)");
        // Each pattern matches its own line. The ratio line may end in met or NOT MET, so only its
        // form is checked, never the figure.
        ExpectLines(out.text, {QStringLiteral("^ +10 packages: appears ") + ms,
                               QStringLiteral("^ +30 packages: appears ") + ms +
                                   QStringLiteral(", every name listed ") + ms,
                               QStringLiteral("^appears with 30 packages / with 10: [0-9.]+ "
                                              "\\(at most 1.2\\): (met|NOT MET)$")});
    }

    void copyBenchmarkRunsBothSidesToTheSamePackage()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const Output out =
            RunTool(QStringLiteral(QTM_BENCH_COPY),
                    {QStringLiteral("--rows"), QStringLiteral("40"), QStringLiteral("--pairs"),
                     QStringLiteral("2"), QStringLiteral("--keep"), root.path()});
        // 0: every bar met; 3: one missed (timings of a tiny site on a busy
        // machine say nothing); anything else: the run failed.
        QVERIFY2(out.status == 0 || out.status == 3, qPrintable(out.text));
        // "n 2" matches the two pairs asked for with --pairs 2.
        const QString ms = QStringLiteral("median [0-9.]+ ms \\(min [0-9.]+, max [0-9.]+, n 2\\)");
        // The final line may read PASS or FAIL. With 2 pairs, fewer than 5, the indicative-only
        // note may follow it.
        ExpectLines(out.text,
                    {QStringLiteral("^== 40 new rows$"),
                     QStringLiteral("^  packages: same rows, same order, same marks in every pair"),
                     QStringLiteral("^  wizard Begin to log row +") + ms + QStringLiteral("$"),
                     QStringLiteral("^  reference +") + ms + QStringLiteral("$"),
                     QStringLiteral("^  physical limit +") + ms + QStringLiteral("$"),
                     QStringLiteral("^  wizard start-up +") + ms + QStringLiteral("$"),
                     QStringLiteral("^  ratio of medians wizard/reference: [0-9.]+ \\(bar 1.15\\)"),
                     QStringLiteral("^  peak RSS from process start: 10 new rows [0-9.]+ MB, 40 "
                                    "new rows [0-9.]+ MB$"),
                     QStringLiteral("^  (wizard start-up [0-9]+, wizard Begin to log row [0-9]+, "
                                    "reference [0-9]+ |not counted)"),
                     QStringLiteral("^load before: [0-9.]+ [0-9.]+ [0-9.]+$"),
                     QStringLiteral(
                         "^bars: .*: (PASS|FAIL)( \\(fewer than 5 pairs: indicative only\\))?$")});
        // The packages and log rows of the runs were taken away again.
        QVERIFY(QDir(root.filePath(QStringLiteral("site-40/Repository")))
                    .entryList(QDir::Files | QDir::Hidden)
                    .isEmpty());
    }

    void startupBenchmarkTimesBothArchives()
    {
        // --keep puts the generated sites under this directory, which QTemporaryDir removes when
        // the test ends.
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const Output out = RunTool(QStringLiteral(QTM_BENCH_STARTUP),
                                   {QStringLiteral("--packages"), QStringLiteral("30"),
                                    QStringLiteral("--packaged-rows"), QStringLiteral("0"),
                                    QStringLiteral("--pairs"), QStringLiteral("2"),
                                    QStringLiteral("--keep"), root.path()});
        QVERIFY2(out.status == 0 || out.status == 3, qPrintable(out.text));
        ExpectLines(out.text,
                    {QStringLiteral("^  10 packages, 10 new rows +median [0-9.]+ ms .*n 2\\)$"),
                     QStringLiteral("^  30 packages, 10 new rows +median [0-9.]+ ms .*n 2\\)$"),
                     QStringLiteral("^  ratio 30 packages / 10: [0-9.]+ \\(bar 1.1\\)"),
                     QStringLiteral("^  ([0-9]+ sync calls from the window's load|not counted)"),
                     QStringLiteral("^  load: [0-9.]+ [0-9.]+ [0-9.]+$")});
        // The 30-package site keeps one file in its Repository for each of the 30 packages asked
        // for with --packages.
        QCOMPARE(
            QDir(root.filePath(QStringLiteral("many-30/Repository"))).entryList(QDir::Files).size(),
            30);
    }
};

// No GUI application object is needed, because these tests only run other programs.
QTEST_GUILESS_MAIN(TestBenchTools)
#include "tst_benchtools.moc"
