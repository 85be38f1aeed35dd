#include "wizard/MainLayout.h"

MainLayout ComputeMainLayout(float screenWidth, float screenHeight, float backdropFrameWidth,
                             float backdropFrameHeight, float panelWidth, float panelHeight)
{
    MainLayout layout;
    layout.backdropHeight = static_cast<float>(screenHeight * 0.88);
    layout.backdropWidth = static_cast<float>(screenWidth * 0.95);

    const float scaleWidth = layout.backdropWidth - backdropFrameWidth;
    const float scaleHeight = layout.backdropHeight - backdropFrameHeight;
    layout.freeWidth = ToWholeTwips(screenWidth - scaleWidth);
    layout.freeHeight = ToWholeTwips(screenHeight - scaleHeight);
    layout.backdropLeft = static_cast<float>(layout.freeWidth * 0.5);
    layout.backdropTop = static_cast<float>(layout.freeHeight * 0.2);

    layout.panelFreeWidth = ToWholeTwips(layout.backdropWidth - panelWidth);
    layout.panelFreeHeight = ToWholeTwips(layout.backdropHeight - panelHeight);
    layout.panelLeft = static_cast<float>(layout.panelFreeWidth * 0.5);
    layout.panelTop = static_cast<float>(layout.panelFreeHeight * 0.4);

    layout.labelWidth = layout.backdropWidth;
    return layout;
}
