#pragma once

class QLabel;
class QWidget;

// Lays the main window's content out on its screen: sizes the backdrop to
// 95 % x 88 % of the screen and places it, places the panel (which keeps
// 7335 x 3735 twips) on the backdrop, and makes the heading as wide as the
// backdrop; the heading keeps its place and height. Positions are relative to
// each widget's parent, so the window is meant to fill the screen (shown
// maximised). Any error (no screen, a missing widget, a free space too large)
// goes to ReportError, which ends the program.
void LayoutMainWindow(QWidget* pctWallPaper, QWidget* ssBackPanel, QLabel* lblZVK);
