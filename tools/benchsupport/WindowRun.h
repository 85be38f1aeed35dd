#pragma once

// The wizard as the program runs it: its window, loaded and shown, and the
// Begin button pressed. The window is made on the offscreen platform unless
// another one is asked for; no message box backend is installed, so that a
// failure ends the measuring process with its text on standard error instead
// of waiting for a click.

#include "ui/frmMain.h"

#include <QString>
#include <memory>

namespace Bench {

// QT_QPA_PLATFORM=offscreen unless set; call before the application object.
void UseOffscreenWindows();

// Makes the window and runs its start-up (Form_Load), timed: the marks
// "startup" and "ready" enclose it in a strace log.
struct LoadedWindow
{
    std::unique_ptr<frmMain> form;
    double startupMs = 0;
};
LoadedWindow LoadWindow();

// Presses Begin on a window at Ready and returns when the handler has ended.
// logRowMs is the time from the click until the log row was committed: the
// moment the window hides "Working ...", which it does once the log row is
// written; committedAtHide tells whether the log row (with tr_id above
// lastLogId) was indeed in local at that moment. handlerMs is the time
// until the handler returned (repainting and closing the package included).
// The marks "begin" and "logged" enclose the run up to the log row, "handled"
// follows the handler's end.
struct BeginRun
{
    double logRowMs = 0;
    double handlerMs = 0;
    bool committedAtHide = false;
};
BeginRun PressBegin(frmMain& form, const QString& local, long long lastLogId);

// The greatest tr_id of the local database's log (0 when empty).
long long LastLogId(const QString& local);

} // namespace Bench
