#pragma once

#include <QString>
#include <QtGlobal>

class QLabel;
class QWidget;

// What both windows need to build their controls from the design's measures:
// lengths in twips (1440 to the inch) and colours in the 0x00BBGGRR form.

// The screen resolution that turns twips into pixels, for every length of a
// window: the logical dots per inch of the screen the widget is on (the
// primary screen while it is on none), 96 without a screen.
double FormDpi(const QWidget* widget);

// A length in twips as whole pixels at FormDpi(widget).
int Px(const QWidget* widget, double twips);

// Sets a control's place and size, given in twips inside its parent.
void Place(QWidget* widget, double left, double top, double width, double height);

// The text colours both windows use, 0x00BBGGRR.
inline constexpr quint32 kDarkRed = 0x0000C0;
inline constexpr quint32 kBlue = 0xFF0000;
inline constexpr quint32 kDarkBlue = 0xC00000;

// A control's text colour (ForeColor), 0x00BBGGRR.
void SetForeColor(QWidget* widget, quint32 ole);
quint32 ForeColor(const QWidget* widget);

// A label named name with its text top-left, word-wrapped unless told.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text = QString(),
                  bool wordWrap = true);
