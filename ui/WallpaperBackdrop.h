#pragma once

#include <QList>
#include <QPixmap>
#include <QRect>
#include <QWidget>

// The backdrop pctWallPaper: a plain area in its background colour on which
// pictures can be drawn. What was drawn stays until Cls() removes it, and it
// is drawn again whenever the widget repaints; a picture drawn keeps the size
// it was drawn at, also when the backdrop is resized later.
class WallpaperBackdrop : public QWidget
{
    Q_OBJECT
public:
    explicit WallpaperBackdrop(QWidget* parent = nullptr);

    // The wallpaper picture, the image "paper": 360 x 360 pixels, 256 colours.
    static QPixmap Paper();

    // Draws picture stretched to target (pixels, in the backdrop's coordinates).
    void PaintPicture(const QPixmap& picture, const QRect& target);
    // Draws the wallpaper once at 0, 0, stretched to the backdrop's current size.
    void ShowWallpaper();
    // Removes everything drawn; the background colour remains.
    void Cls();

    // Whether a picture is drawn on the backdrop.
    bool ShowsPicture() const { return !m_drawn.isEmpty(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Drawing
    {
        QPixmap picture;
        QRect target;
    };
    QList<Drawing> m_drawn;
};
