#pragma once

// What the window tests share: a control's colour as the program names
// colours, and the ways an operator asks to leave.

#include <QString>
#include <QStringList>
#include <QtGlobal>

class QWidget;

// The colour of a control's text as an OLE colour (0x00BBGGRR): white is
// 0xFFFFFF, the teal heading 0x008080.
quint32 Ole(const QWidget* control);

// The four ways an operator asks to leave, as a data column "how": Exit
// ("exit"), Esc ("esc"), File Exit ("menu"), the title bar ("close").
void AddWaysToClose();

// Asks the main window to close in one of those ways; "exit" clicks the
// button named exitButton (cmdQuit once a copy has succeeded).
void CloseBy(QWidget* form, const QString& how, const char* exitButton = "cmdCancelOK");

// The controls of a window that a screen reader would announce without a
// name: buttons, text boxes, lists, text views and progress bars without
// one, and labels that show a picture or text but give no name. By object
// name.
QStringList UnnamedControls(const QWidget* window);

// Queues a left click on the middle of target the way the window system
// hands one to the program: posted to the window, delivered when the event
// loop next runs (a packaging run's yield, for instance), not now.
void QueueClick(QWidget* target);
