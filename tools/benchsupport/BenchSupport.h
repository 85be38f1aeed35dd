#pragma once

// What the benchmark programs share: a window that shows nothing, pointing
// the wizard at a site, running this program again in a fresh process for
// one measurement, counting the sync calls of such a run under strace, and
// the figures of a series (min, median, max), the peak memory and the
// machine's load.
//
// A measuring process reports its figures on standard output as lines
// "figure NAME VALUE"; RunSelf collects them.

#include "wizard/ViewInterfaces.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <vector>

namespace Bench {

// The start-up labels and the progress bar, drawing nothing.
struct NullView : IStartupView, IProgressView
{
    void SetErrMsgCaption(const QString&) override {}
    void ShowErrMsg() override {}
    void SetPathNameCaption(const QString&) override {}
    void ShowPathName() override {}
    void SetProgressVisible(bool) override {}
    void SetProgressMax(int) override {}
    void SetProgressMin(int) override {}
    void SetProgressValue(int) override {}
};

// Stores "localdb path" for the data directory (in the settings home the
// benchmark runs with).
void PointAt(const QString& directory);

double Median(std::vector<double> values);

struct Series
{
    double min = 0;
    double median = 0;
    double max = 0;
};
Series Summarise(const std::vector<double>& values);
// "median 12.3 ms (min 11.0, max 14.9, n 5)"
QString Describe(const std::vector<double>& values, const char* unit = "ms");

// The first three fields of /proc/loadavg ("1.02 0.88 0.61").
QString LoadAverage();

// "DIR (ext4 on /dev/vda)": where a run's files lie; the flushes depend on it.
QString FileSystemOf(const QString& directory);

// The peak resident size of this process since it started (VmHWM), in kB;
// -1 when it cannot be read.
long PeakResidentKb();

// Prints "figure NAME VALUE" for the parent process.
void Report(const char* name, const QString& value);
void Report(const char* name, double value);

// Ends the run with a message on standard error and status 2.
[[noreturn]] void Fail(const QString& text);

// A measuring process and what it reported.
struct Child
{
    int exitCode = -1;
    QMap<QString, QString> figures;
    QString errorOutput;

    bool has(const char* name) const { return figures.contains(QLatin1String(name)); }
    double number(const char* name) const;
    QString text(const char* name) const;
};

// Runs this program again with arguments and waits for it; a process that
// does not end well (or reports no figures) fails the whole run. With
// straceLog set, the process runs under strace -f, its sync calls and the
// marks written to straceLog.
Child RunSelf(const QStringList& arguments, const QString& straceLog = QString());

// Whether strace can be run (Debian package strace).
bool HaveStrace();

// A point of a run that shows in its strace log (a failing access() of a
// path that does not exist); costs about a microsecond.
void Mark(const char* name);

// The sync calls (fsync, fdatasync, sync_file_range, syncfs, sync, msync)
// in straceLog between the marks from and to; -1 when a mark is missing.
int CountSyncs(const QString& straceLog, const char* from, const char* to);

// The sync calls named above, as strace's -e trace= list also given the
// marks' calls.
QString TracedCalls();

// The argument after name on a run's command line (a measuring run's mode,
// site, ...); the empty text when there is none.
QString ArgumentAfter(int argc, char** argv, const char* name);

} // namespace Bench
