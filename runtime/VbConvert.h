#pragma once

#include <QChar>
#include <QString>

// The line break of the program's messages: a carriage return, shown as a new
// line wherever a message is displayed.
inline constexpr QChar vbCr = QChar(13);

// The Boolean a stored text stands for: "True" or "False" in any case, or a
// number (decimal, with an optional exponent, or &H hexadecimal / &O octal),
// which is True when it is not zero. Blanks around the text do not count.
// Anything else raises AppError 13 "Type mismatch".
bool CBool(const QString& text);

// The text form of a Boolean as the settings store keeps it: "True" or "False".
QString CStr(bool value);

// The text without the blanks at its ends (only blanks; tabs and line breaks stay).
QString Trim(const QString& text);
