#pragma once

#include <QString>
#include <functional>
#include <optional>

// The modal message box. The text uses a carriage return (code 13) for a
// line break, as every message of the program is written.
//
// The box itself is drawn by a backend: the widgets library installs one that
// shows a QMessageBox; without a backend the text goes to standard error and
// the answer is OK.
namespace MessageBox {

inline constexpr int vbOKOnly = 0;
inline constexpr int vbYesNo = 4;
inline constexpr int vbExclamation = 48;
inline constexpr int vbOK = 1;
inline constexpr int vbYes = 6;
inline constexpr int vbNo = 7;

inline const QString AppTitle = QStringLiteral("QTM Database Assistant Wizard");

using Backend = std::function<int(const QString& text, int style, const QString& title)>;

// Shows the box and returns the button pressed (vbOK, vbYes, vbNo). An empty
// title is replaced by the application title.
int MsgBox(const QString& text, int style = vbOKOnly, const QString& title = QString());

void setBackend(Backend backend);

using Observer =
    std::function<std::optional<int>(const QString& text, int style, const QString& title)>;

// Where a test sees every box and answers in the operator's place. Only a
// subclass installs an observer (the tests' MockMessageBox).
class Hooks
{
protected:
    // Sees every box before the backend does, with the title it is shown
    // under; an answer it returns is taken instead of showing the box. An
    // empty function removes the observer.
    static void setObserver(Observer observer);
};

} // namespace MessageBox
