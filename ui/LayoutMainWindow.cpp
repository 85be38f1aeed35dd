/*
 * Sizes the main window's backdrop, panel and heading from the screen. Pixel measures are turned
 * into twips, ComputeMainLayout works the layout out in twips, and its results are turned back
 * into pixels. The backdrop's frame thickness is passed in so the layout can allow for it. An
 * AppError thrown inside goes to ReportError instead of leaving the function.
 */
#include "ui/LayoutMainWindow.h"

#include "runtime/AppError.h"
#include "runtime/Twips.h"
#include "ui/FormHelpers.h"
#include "wizard/MainLayout.h"
#include "wizard/ReportError.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>

namespace {

QScreen* ScreenOf(QWidget* widget)
{
    QScreen* screen = widget->screen();
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        throw AppError::FromNumber(ErrNo::ObjectNotSet);
    return screen;
}

} // namespace

void LayoutMainWindow(QWidget* pctWallPaper, QWidget* ssBackPanel, QLabel* lblZVK)
{
    try {
        if (pctWallPaper == nullptr || ssBackPanel == nullptr || lblZVK == nullptr)
            throw AppError::FromNumber(ErrNo::ObjectNotSet);

        const QScreen* screen = ScreenOf(pctWallPaper);
        const double dpiX = FormDpi(pctWallPaper);
        // Vertical lengths use the same resolution that FormDpi gives for every length.
        const double dpiY = dpiX;
        const QSize screenPixels = screen->geometry().size();

        // What the backdrop's frame takes from its outer size.
        const int framePixelsX = pctWallPaper->width() - pctWallPaper->contentsRect().width();
        const int framePixelsY = pctWallPaper->height() - pctWallPaper->contentsRect().height();

        // For example, a backdrop 1000 pixels wide whose contents are 996 wide has a 4-pixel
        // frame, which is 60 twips at 96 dpi.
        const MainLayout layout =
            ComputeMainLayout(static_cast<float>(PixelsToTwips(screenPixels.width(), dpiX)),
                              static_cast<float>(PixelsToTwips(screenPixels.height(), dpiY)),
                              static_cast<float>(PixelsToTwips(framePixelsX, dpiX)),
                              static_cast<float>(PixelsToTwips(framePixelsY, dpiY)));

        pctWallPaper->setGeometry(
            TwipsToPixels(layout.backdropLeft, dpiX), TwipsToPixels(layout.backdropTop, dpiY),
            TwipsToPixels(layout.backdropWidth, dpiX), TwipsToPixels(layout.backdropHeight, dpiY));
        ssBackPanel->setGeometry(
            TwipsToPixels(layout.panelLeft, dpiX), TwipsToPixels(layout.panelTop, dpiY),
            TwipsToPixels(PanelWidthTwips, dpiX), TwipsToPixels(PanelHeightTwips, dpiY));
        // Only the heading's width changes; resize keeps its position and height.
        lblZVK->resize(TwipsToPixels(layout.labelWidth, dpiX), lblZVK->height());
    } catch (const AppError& error) {
        ReportError(error);
    }
}
