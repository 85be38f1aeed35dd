#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The modal message box. The text uses a carriage return (code 13) for a
// line break, as every message of the program is written.
//
// The box itself is drawn by a backend: the widgets library installs one that
// shows a QMessageBox; without a backend the text goes to standard error and
// the answer is OK. Tests queue the next answers and read what was shown.
namespace MessageBox {

inline constexpr int vbOKOnly = 0;
inline constexpr int vbYesNo = 4;
inline constexpr int vbExclamation = 48;
inline constexpr int vbOK = 1;
inline constexpr int vbYes = 6;
inline constexpr int vbNo = 7;

inline const QString AppTitle = QStringLiteral("QTM Database Assistant Wizard");

struct Shown
{
    QString text;
    int style;
    QString title;
};

using Backend = std::function<int(const QString& text, int style, const QString& title)>;

// Shows the box and returns the button pressed (vbOK, vbYes, vbNo). An empty
// title is replaced by the application title.
int MsgBox(const QString& text, int style = vbOKOnly, const QString& title = QString());

void setBackend(Backend backend);

// Test support: while answers are queued, MsgBox takes the next one instead
// of showing a box; every call is recorded either way.
void queueAnswer(int answer);
void clearQueuedAnswers();
const QList<Shown>& history();
void clearHistory();

} // namespace MessageBox
