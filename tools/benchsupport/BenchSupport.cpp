/*
 * Runs this program again as a measuring child, optionally under strace, and reads back the
 * "figure NAME VALUE" lines that Report prints in the child. Mark makes a failing access() call
 * that strace records, because TracedCalls adds the access calls to the traced list; CountSyncs
 * then counts the sync calls in the log between two such marks. Fail ends the whole process with
 * status 2, so RunSelf and Child::number and Child::text do not return when a figure is missing.
 * The rest summarises a series of numbers and reads the load and peak memory from /proc.
 */
#include "benchsupport/BenchSupport.h"

#include "platform/SettingNames.h"
#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTextStream>
#include <cstring>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace Bench {

namespace {
// Marks are access() calls on paths under this directory; in the strace log such a line holds the
// path followed by a closing quote.
const char* const kMarkDirectory = "/qtm-bench-mark/";
// Keep in step with the alternatives of the regular expression in CountSyncs, which is written
// separately.
const char* const kSyncCalls = "fsync,fdatasync,sync_file_range,syncfs,sync,msync";
} // namespace

void PointAt(const QString& directory)
{
    SettingsStore::SaveSetting(SettingNames::DatabaseSystem, SettingNames::DatabaseSection,
                               SettingNames::LocalDbPath, directory);
}

// Takes a copy, so sorting leaves the caller's series in its order: {3,1,2} sorts to 1,2,3 and
// gives 2; {4,1,3,2} gives (2+3)/2 = 2.5; an empty series gives 0.
double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// An empty series leaves all three fields at 0.
Series Summarise(const std::vector<double>& values)
{
    Series series;
    if (values.empty())
        return series;
    series.min = *std::min_element(values.begin(), values.end());
    series.max = *std::max_element(values.begin(), values.end());
    series.median = Median(values);
    return series;
}

QString Describe(const std::vector<double>& values, const char* unit)
{
    const Series s = Summarise(values);
    return QStringLiteral("median %1 %2 (min %3, max %4, n %5)")
        .arg(s.median, 0, 'f', 1)
        .arg(QLatin1String(unit))
        .arg(s.min, 0, 'f', 1)
        .arg(s.max, 0, 'f', 1)
        .arg(values.size());
}

QString LoadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    const QStringList fields =
        QString::fromLatin1(file.readAll()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return fields.mid(0, 3).join(QLatin1Char(' '));
}

QString FileSystemOf(const QString& directory)
{
    const QStorageInfo storage(directory);
    return QStringLiteral("%1 (%2 on %3)")
        .arg(directory, QString::fromLatin1(storage.fileSystemType()),
             QString::fromLocal8Bit(storage.device()));
}

// The line reads like "VmHWM:   12345 kB"; stol skips the blanks and stops at " kB", giving 12345.
long PeakResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Flushed at once, so each figure is in the output before anything the process does next.
void Report(const char* name, const QString& value)
{
    std::printf("figure %s %s\n", name, value.toLocal8Bit().constData());
    std::fflush(stdout);
}

void Report(const char* name, double value)
{
    Report(name, QString::number(value, 'f', 3));
}

// Standard output is flushed first, so progress already printed comes before the message.
void Fail(const QString& text)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::exit(2);
}

double Child::number(const char* name) const
{
    bool ok = false;
    const double value = figures.value(QLatin1String(name)).toDouble(&ok);
    if (!ok)
        Fail(QStringLiteral("a measuring run reported no figure %1").arg(QLatin1String(name)));
    return value;
}

// Checked with has because a present figure may have an empty value: "figure step " stores "step"
// with "".
QString Child::text(const char* name) const
{
    if (!has(name))
        Fail(QStringLiteral("a measuring run reported no figure %1").arg(QLatin1String(name)));
    return figures.value(QLatin1String(name));
}

Child RunSelf(const QStringList& arguments, const QString& straceLog)
{
    QProcess process;
    QString program = QCoreApplication::applicationFilePath();
    QStringList args = arguments;
    if (!straceLog.isEmpty()) {
        // strace becomes the program, and this program with its arguments follows strace's
        // options: -f follows child processes, -o writes the log, and signal=none leaves signal
        // lines out.
        args = QStringList{QStringLiteral("-f"),
                           QStringLiteral("-qq"),
                           QStringLiteral("-o"),
                           straceLog,
                           QStringLiteral("-e"),
                           QStringLiteral("trace=") + TracedCalls(),
                           QStringLiteral("-e"),
                           QStringLiteral("signal=none"),
                           program} +
               arguments;
        // The start-up bench calls HaveStrace before passing a log.
        program = QStandardPaths::findExecutable(QStringLiteral("strace"));
        // A sanitizer build's leak check cannot run under ptrace, and would
        // end the traced run with a failure of its own.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           asan.isEmpty() ? QStringLiteral("detect_leaks=0")
                                          : asan + QStringLiteral(":detect_leaks=0"));
        process.setProcessEnvironment(environment);
    }
    process.start(program, args);
    if (!process.waitForStarted(-1))
        Fail(QStringLiteral("cannot start %1").arg(program));
    // Closing the child's standard input gives it end-of-file instead of a read that waits.
    process.closeWriteChannel();
    process.waitForFinished(-1);
    Child child;
    // A crashed child counts as status -1.
    child.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    child.errorOutput = QString::fromLocal8Bit(process.readAllStandardError());
    const QStringList lines =
        QString::fromLocal8Bit(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (!line.startsWith(QLatin1String("figure ")))
            continue;
        // The search starts after "figure ": for "figure step ready" the space is at 11, giving
        // name "step" and value "ready"; a line with no second space is dropped.
        const qsizetype space = line.indexOf(QLatin1Char(' '), 7);
        if (space > 0)
            child.figures.insert(line.mid(7, space - 7), line.mid(space + 1));
    }
    if (child.exitCode != 0 || child.figures.isEmpty())
        Fail(QStringLiteral("the measuring run \"%1\" ended with status %2:\n%3")
                 .arg(arguments.join(QLatin1Char(' ')))
                 .arg(child.exitCode)
                 .arg(child.errorOutput));
    return child;
}

bool HaveStrace()
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        return false;
    // A container may forbid tracing: try it once.
    QProcess probe;
    // Tracing the command true tells whether ptrace is allowed here, not only whether strace
    // exists.
    probe.start(strace, {QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                         QStringLiteral("true")});
    return probe.waitForFinished(-1) && probe.exitStatus() == QProcess::NormalExit &&
           probe.exitCode() == 0;
}

// The result of access() is ignored; only the system call showing in the log matters.
void Mark(const char* name)
{
    const std::string path = std::string(kMarkDirectory) + name;
    (void)::access(path.c_str(), F_OK);
}

QString TracedCalls()
{
    // The mark's access() may reach the kernel as faccessat or faccessat2, so all three are
    // traced.
    return QLatin1String(kSyncCalls) + QStringLiteral(",access,faccessat,faccessat2");
}

int CountSyncs(const QString& straceLog, const char* from, const char* to)
{
    QFile file(straceLog);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // The pid prefix is optional because strace -f may write one; anchoring on the name and "("
    // makes a line containing "<... fsync resumed>" not match.
    static const QRegularExpression sync(
        QStringLiteral("^(\\d+\\s+)?(fsync|fdatasync|sync_file_range|syncfs|sync|msync)\\("));
    // The closing quote stops "startup" from matching a mark whose name merely begins with it.
    const QString fromMark = QLatin1String(kMarkDirectory) + QLatin1String(from) + QLatin1Char('"');
    const QString toMark = QLatin1String(kMarkDirectory) + QLatin1String(to) + QLatin1Char('"');
    bool inside = false;
    int count = 0;
    QTextStream in(&file);
    QString line;
    while (in.readLineInto(&line)) {
        if (line.contains(fromMark)) {
            inside = true;
            // A repeated from mark starts the count again.
            count = 0;
        } else if (line.contains(toMark)) {
            // Reaching to before from, or never reaching to, gives -1.
            return inside ? count : -1;
        } else if (inside && sync.match(line).hasMatch()) {
            ++count; // a call strace splits ("<unfinished ...>", "resumed>") starts once
        }
    }
    return -1;
}

QString ArgumentAfter(int argc, char** argv, const char* name)
{
    // Reads the raw argv before any application object exists; the last argument has no follower,
    // and the first match wins.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return QString::fromLocal8Bit(argv[i + 1]);
    return QString();
}

} // namespace Bench
