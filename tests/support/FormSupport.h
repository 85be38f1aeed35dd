#pragma once

// What the window tests share: a control's colour as the program names
// colours, and the ways an operator asks to leave.

#include <QString>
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
