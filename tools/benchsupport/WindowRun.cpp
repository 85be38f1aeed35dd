/*
 * Drives the main window for a measurement. LoadWindow times Form_Load between the strace marks
 * "startup" and "ready". PressBegin shows the window, clicks Begin, and uses HideWatch, an event
 * filter on lblWorking, to time the label's first hide. At that hide it checks through LastLogId
 * whether a new log row is already committed, and the time spent on that check is taken off the
 * handler's time.
 */
#include "benchsupport/WindowRun.h"

#include "benchsupport/BenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QPushButton>

#include <sqlite3.h>

namespace Bench {

namespace {

// The moment a widget is hidden, with the time since the click.
class HideWatch : public QObject
{
public:
    // Holds a reference to the clock, which must outlive the watch; in PressBegin the clock is
    // declared first.
    HideWatch(const QElapsedTimer& clock, const QString& local, long long lastLogId)
        : m_clock(clock), m_local(local), m_lastLogId(lastLogId)
    {
    }
    bool seen = false;
    bool committed = false;
    double atMs = 0;
    double checkMs = 0; // spent here looking at the log, not the wizard's time

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only the first hide is timed; later hides pass through untouched.
        if (event->type() == QEvent::Hide && !seen) {
            atMs = double(m_clock.nsecsElapsed()) / 1e6;
            Mark("logged");
            seen = true;
            // Compared against the id read before the click, so only a row written by this run
            // counts.
            committed = LastLogId(m_local) > m_lastLogId;
            checkMs = double(m_clock.nsecsElapsed()) / 1e6 - atMs;
        }
        // The base result lets the hide still reach the label.
        return QObject::eventFilter(watched, event);
    }

private:
    const QElapsedTimer& m_clock;
    QString m_local;
    long long m_lastLogId;
};

} // namespace

void UseOffscreenWindows()
{
    // A platform already chosen in the environment is left as it is.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

LoadedWindow LoadWindow()
{
    LoadedWindow window;
    window.form = std::make_unique<frmMain>();
    QElapsedTimer timer;
    // The marks sit outside the timer, so their access() calls are not part of startupMs.
    Mark("startup");
    timer.start();
    window.form->Form_Load();
    window.startupMs = double(timer.nsecsElapsed()) / 1e6;
    Mark("ready");
    return window;
}

BeginRun PressBegin(frmMain& form, const QString& local, long long lastLogId)
{
    if (form.CurrentStep() != frmMain::Step::Ready)
        Fail(QStringLiteral("the window is not at Ready: nothing to package?"));
    // Drawn as the program draws it, so that the run repaints what it would.
    form.showMaximized();
    // The first paint happens here, before the clock starts.
    QApplication::processEvents();
    auto* begin = form.findChild<QPushButton*>(QStringLiteral("cmdBegin"));
    auto* working = form.findChild<QLabel*>(QStringLiteral("lblWorking"));
    if (!begin || !working)
        Fail(QStringLiteral("the window has no cmdBegin or lblWorking"));

    QElapsedTimer clock;
    HideWatch watch(clock, local, lastLogId);
    working->installEventFilter(&watch);
    Mark("begin");
    clock.start();
    begin->click();
    const double handlerMs = double(clock.nsecsElapsed()) / 1e6;
    Mark("handled");
    // Removed while the watch, a local, still exists.
    working->removeEventFilter(&watch);

    const frmMain::Step step = form.CurrentStep();
    if (step != frmMain::Step::PackageCreated && step != frmMain::Step::TooLarge)
        Fail(QStringLiteral("Begin did not end with a package"));
    BeginRun run;
    // The log check ran inside the click, so its time is taken off.
    run.handlerMs = handlerMs - (watch.seen ? watch.checkMs : 0);
    run.committedAtHide = watch.seen && watch.committed;
    // Without the moment the log row was written, the whole handler counts.
    run.logRowMs = run.committedAtHide ? watch.atMs : run.handlerMs;
    return run;
}

long long LastLogId(const QString& local)
{
    sqlite3* db = nullptr;
    long long id = -1;
    // Read-only; a failed open or query leaves -1, and coalesce turns an empty log into 0.
    if (sqlite3_open_v2(local.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT coalesce(max(tr_id), 0) FROM tblTransactionLog", -1,
                               &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            id = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
    }
    // Called even when the open failed, since sqlite may return a handle that needs closing.
    sqlite3_close(db);
    return id;
}

} // namespace Bench
