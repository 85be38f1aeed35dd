#pragma once

#include <QColor>
#include <QtGlobal>

// Colours as the window's properties hold them: 0x00BBGGRR. A value with the
// high bit set names a system colour (0x80000000 + index); the usual ones
// come from the application's palette, any other is an invalid QColor.
QColor FromOleColor(quint32 color);

// The 0x00BBGGRR form of a colour (its alpha is dropped).
quint32 ToOleColor(const QColor& color);
