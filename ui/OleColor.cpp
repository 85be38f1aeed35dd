/*
 * Converts between QColor and the 0x00BBGGRR form, where a set high bit marks a system colour
 * index that SystemRole looks up in the application palette.
 */
#include "ui/OleColor.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

bool SystemRole(quint32 index, QPalette::ColorRole& role, QPalette::ColorGroup& group)
{
    // Active is the default group; only grey text changes it, to disabled Text.
    group = QPalette::Active;
    switch (index) {
    case 0x05: // window background
        role = QPalette::Base;
        return true;
    case 0x08: // window text
        role = QPalette::Text;
        return true;
    case 0x0D: // highlight
        role = QPalette::Highlight;
        return true;
    case 0x0E: // highlight text
        role = QPalette::HighlightedText;
        return true;
    case 0x0F: // button face
        role = QPalette::Button;
        return true;
    case 0x11: // grey text
        role = QPalette::Text;
        group = QPalette::Disabled;
        return true;
    case 0x12: // button text
        role = QPalette::ButtonText;
        return true;
    case 0x17: // tooltip text
        role = QPalette::ToolTipText;
        return true;
    case 0x18: // tooltip background
        role = QPalette::ToolTipBase;
        return true;
    default:
        return false;
    }
}

} // namespace

QColor FromOleColor(quint32 color)
{
    if (color & 0x80000000u) {
        QPalette::ColorRole role;
        QPalette::ColorGroup group;
        // Masking off the high bit leaves the index, so 0x80000008 gives 8, window text.
        if (!SystemRole(color & 0x00FFFFFFu, role, group))
            return QColor();
        return QGuiApplication::palette().color(group, role);
    }
    // Red sits in the low byte: kDarkBlue, 0xC00000, gives red 0, green 0 and blue 0xC0.
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

quint32 ToOleColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return quint32(rgb.red()) | (quint32(rgb.green()) << 8) | (quint32(rgb.blue()) << 16);
}
