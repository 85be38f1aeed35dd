#pragma once

// Draws the program's message boxes with QMessageBox.
namespace WidgetMessageBox {

// Makes MessageBox::MsgBox show real, modal boxes.
void Install();

} // namespace WidgetMessageBox
