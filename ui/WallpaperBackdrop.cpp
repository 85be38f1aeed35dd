#include "ui/WallpaperBackdrop.h"

#include <QPainter>

// The picture lives in the widgets library's resources; name them here so
// that the linker keeps them.
static void InitWallpaperResource()
{
    Q_INIT_RESOURCE(wallpaper);
}

WallpaperBackdrop::WallpaperBackdrop(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
}

QPixmap WallpaperBackdrop::Paper()
{
    InitWallpaperResource();
    return QPixmap(QStringLiteral(":/wallpaper/paper.bmp"));
}

void WallpaperBackdrop::PaintPicture(const QPixmap& picture, const QRect& target)
{
    // An opaque picture hides whatever it covers entirely: forget that.
    if (!picture.hasAlphaChannel())
        m_drawn.removeIf([&](const Drawing& d) { return target.contains(d.target); });
    m_drawn.append(Drawing{picture, target});
    update(target);
}

void WallpaperBackdrop::ShowWallpaper()
{
    PaintPicture(Paper(), QRect(0, 0, width(), height()));
}

void WallpaperBackdrop::Cls()
{
    m_drawn.clear();
    update();
}

void WallpaperBackdrop::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (m_drawn.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const Drawing& drawing : m_drawn)
        painter.drawPixmap(drawing.target, drawing.picture);
}
