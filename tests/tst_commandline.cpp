// The command line: the parser's decisions for every kind of argument, and
// the real program run with no display at all for --help, --version and
// usage errors, which must end without a window or a settings file.
#include "app/CommandLine.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString Program = QStringLiteral(QTM_ASSISTANT_PATH);
const QString VersionLine = QStringLiteral("qtm-assistant 2.0.9\n");

QString Hint(const QString& message)
{
    return QStringLiteral("qtm-assistant: %1\nTry 'qtm-assistant --help' for more information.\n")
        .arg(message);
}

// Everything under a directory, files and folders, relative to it.
QStringList Contents(const QString& root)
{
    QStringList found;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(QDir(root).relativeFilePath(it.next()));
    return found;
}

// The program with no display and no platform chosen, so that any attempt
// to reach a window system fails loudly; settings and home in a private
// directory; plugin loading reported on standard error.
class Run
{
public:
    explicit Run(const QStringList& arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_SOCKET"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), m_home.filePath(QStringLiteral("xdg")));
        env.insert(QStringLiteral("QT_DEBUG_PLUGINS"), QStringLiteral("1"));
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(m_home.path());
        m_process.start(Program, arguments);
    }
    ~Run()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    bool finished() { return m_process.waitForFinished(60000); }
    int exitCode() const
    {
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    QString out() { return m_out += QString::fromLocal8Bit(m_process.readAllStandardOutput()); }
    QString err() { return m_err += QString::fromLocal8Bit(m_process.readAllStandardError()); }
    QProcess& process() { return m_process; }
    QString home() const { return m_home.path(); }

private:
    QTemporaryDir m_home;
    QProcess m_process;
    QString m_out;
    QString m_err;
};

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void parses_data();
    void parses();
    void helpListsTheOptions();
    void endsWithoutAWindow_data();
    void endsWithoutAWindow();
    void qtPlatformOptionReachesQt();
};

void TestCommandLine::parses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("startWizard");
    QTest::addColumn<int>("exitStatus");
    QTest::addColumn<QString>("standardOutput");
    QTest::addColumn<QString>("standardError");

    const auto row = [](const char* name, const QStringList& args, bool start, int status,
                        const QString& out, const QString& err) {
        QTest::newRow(name) << (QStringList{QStringLiteral("qtm-assistant")} + args) << start
                            << status << out << err;
    };
    row("nothing", {}, true, 0, {}, {});
    row("-v", {"-v"}, false, 0, VersionLine, {});
    row("--version", {"--version"}, false, 0, VersionLine, {});
    // Qt's options go through untouched, in each of the forms Qt reads.
    row("-platform offscreen", {"-platform", "offscreen"}, true, 0, {}, {});
    row("--platform offscreen", {"--platform", "offscreen"}, true, 0, {}, {});
    row("-style=Fusion", {"-style=Fusion"}, true, 0, {}, {});
    row("-style Fusion -reverse", {"-style", "Fusion", "-reverse"}, true, 0, {}, {});
    row("-qwindowgeometry", {"-qwindowgeometry", "800x600+0+0"}, true, 0, {}, {});
    row("Qt option then --version", {"-platform", "xcb", "--version"}, false, 0, VersionLine, {});
    // Usage errors: nothing on standard output, the reason and a hint on
    // standard error.
    row("unknown long option", {"--bogus"}, false, UsageExitStatus, {},
        Hint("Unknown option 'bogus'."));
    row("unknown short option", {"-x"}, false, UsageExitStatus, {}, Hint("Unknown option 'x'."));
    row("option value given to a flag", {"--version=2"}, false, UsageExitStatus, {},
        Hint("Unexpected value after '--version'."));
    row("Qt option without its value", {"-platform"}, false, UsageExitStatus, {},
        Hint("Missing value after '-platform'."));
    row("stray argument", {"site.mdb"}, false, UsageExitStatus, {},
        Hint("Unexpected argument 'site.mdb'."));
    row("stray argument after --", {"--", "-v"}, false, UsageExitStatus, {},
        Hint("Unexpected argument '-v'."));
    row("error wins over --help", {"--help", "--bogus"}, false, UsageExitStatus, {},
        Hint("Unknown option 'bogus'."));
}

void TestCommandLine::parses()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, startWizard);
    QFETCH(int, exitStatus);
    QFETCH(QString, standardOutput);
    QFETCH(QString, standardError);

    const CommandLineOutcome outcome = ParseCommandLine(arguments);
    QCOMPARE(outcome.startWizard, startWizard);
    QCOMPARE(outcome.exitStatus, exitStatus);
    QCOMPARE(outcome.standardOutput, standardOutput);
    QCOMPARE(outcome.standardError, standardError);
}

void TestCommandLine::helpListsTheOptions()
{
    for (const QString& option : {QStringLiteral("-h"), QStringLiteral("--help")}) {
        const CommandLineOutcome outcome =
            ParseCommandLine({QStringLiteral("qtm-assistant"), option});
        QVERIFY(!outcome.startWizard);
        QCOMPARE(outcome.exitStatus, 0);
        QVERIFY(outcome.standardError.isEmpty());
        const QString& help = outcome.standardOutput;
        QVERIFY2(help.contains(QLatin1String("-h, --help")), qPrintable(help));
        QVERIFY2(help.contains(QLatin1String("-v, --version")), qPrintable(help));
        // Qt's options are accepted but not listed one by one.
        QVERIFY2(!help.contains(QLatin1String("--platform")), qPrintable(help));
    }
}

void TestCommandLine::endsWithoutAWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitStatus");
    QTest::addColumn<QString>("standardOutput"); // exact, or a line the help must hold
    QTest::addColumn<QString>("standardError");

    QTest::newRow("--version") << QStringList{"--version"} << 0 << VersionLine << QString();
    QTest::newRow("-v") << QStringList{"-v"} << 0 << VersionLine << QString();
    QTest::newRow("--help") << QStringList{"--help"} << 0
                            << QStringLiteral("Usage: qtm-assistant [options]\n") << QString();
    QTest::newRow("-h with a Qt option")
        << QStringList{"-platform", "xcb", "-h"} << 0
        << QStringLiteral("Usage: qtm-assistant [options]\n") << QString();
    QTest::newRow("unknown option") << QStringList{"--bogus"} << int(UsageExitStatus) << QString()
                                    << Hint("Unknown option 'bogus'.");
    QTest::newRow("stray argument") << QStringList{"A:"} << int(UsageExitStatus) << QString()
                                    << Hint("Unexpected argument 'A:'.");
}

void TestCommandLine::endsWithoutAWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitStatus);
    QFETCH(QString, standardOutput);
    QFETCH(QString, standardError);

    Run run(arguments);
    QVERIFY2(run.finished(), "the program did not end");
    // With no display, a QApplication would have aborted: a clean exit and
    // no platform plugin loaded show that no window system was reached.
    QCOMPARE(run.exitCode(), exitStatus);
    const QString err = run.err();
    QVERIFY2(!err.contains(QLatin1String("/platforms/")), qPrintable(err));
    if (standardError.isEmpty())
        QVERIFY2(!err.contains(QLatin1String("qtm-assistant")), qPrintable(err));
    else
        QVERIFY2(err.endsWith(standardError), qPrintable(err));
    const QString out = run.out();
    if (standardOutput.startsWith(QLatin1String("Usage:")))
        QVERIFY2(out.startsWith(standardOutput) && out.contains(QLatin1String("--version")),
                 qPrintable(out));
    else
        QCOMPARE(out, standardOutput);
    // Nothing was written: no settings file, no folder, in the private home.
    QCOMPARE(Contents(run.home()), QStringList());
}

void TestCommandLine::qtPlatformOptionReachesQt()
{
    // The wizard starts, with no display, on the platform named on the
    // command line: Qt loads it and the program keeps running (it shows its
    // window, here telling that no installation was found).
    Run run({QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-style"),
             QStringLiteral("Fusion")});
    const QString loaded = QStringLiteral("libqoffscreen.so\" loaded library");
    QTRY_VERIFY2_WITH_TIMEOUT(run.err().contains(loaded) ||
                                  run.process().state() == QProcess::NotRunning,
                              "the platform plugin was not loaded", 60000);
    QVERIFY2(run.err().contains(loaded), qPrintable(run.err()));
    QVERIFY2(run.process().state() == QProcess::Running, qPrintable(run.err()));
    QVERIFY2(!run.err().contains(QLatin1String("Unknown option")), qPrintable(run.err()));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
