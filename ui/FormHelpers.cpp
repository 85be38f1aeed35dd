/*
 * Turns the design's twip measures and 0x00BBGGRR colours into pixels and palette colours for a
 * widget, taking the resolution from the screen the widget is on.
 */
#include "ui/FormHelpers.h"

#include "runtime/Twips.h"
#include "ui/OleColor.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>

double FormDpi(const QWidget* widget)
{
    const QScreen* screen = widget ? widget->screen() : nullptr;
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchX() : 96.0;
}

int Px(const QWidget* widget, double twips)
{
    return TwipsToPixels(twips, FormDpi(widget));
}

void Place(QWidget* widget, double left, double top, double width, double height)
{
    // Each of the four lengths is converted at the widget's own resolution; 1440 twips, one inch,
    // come to 96 pixels at 96 dpi.
    widget->setGeometry(Px(widget, left), Px(widget, top), Px(widget, width), Px(widget, height));
}

void SetForeColor(QWidget* widget, quint32 ole)
{
    QPalette palette = widget->palette();
    // Both roles are set so that labels (WindowText) and edit boxes (Text) take the colour;
    // ForeColor reads back WindowText only.
    palette.setColor(QPalette::WindowText, FromOleColor(ole));
    palette.setColor(QPalette::Text, FromOleColor(ole));
    widget->setPalette(palette);
}

quint32 ForeColor(const QWidget* widget)
{
    return ToOleColor(widget->palette().color(QPalette::WindowText));
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, bool wordWrap)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(wordWrap);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}
