#pragma once

#include <QString>

class QLabel;

// A label's caption as the program writes it, a carriage return (code 13)
// standing for a line break. The label shows the break; Caption() gives the
// text back as it was set.
void SetCaption(QLabel* label, const QString& text);
QString Caption(const QLabel* label);
