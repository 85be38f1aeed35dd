/*
 * Lays out the main window for a given screen size by taking fixed fractions of the screen for the
 * backdrop and rounding each free space to whole twips with ToWholeTwips. ToInteger16 uses the
 * same half-to-even rounding for 16-bit values. Both converters raise AppError Overflow on NaN or
 * on a result outside their range.
 */
#include "wizard/MainLayout.h"

#include "runtime/AppError.h"

#include <cmath>

std::int16_t ToInteger16(double value)
{
    if (std::isnan(value))
        throw AppError(ErrNo::Overflow, QStringLiteral("Overflow"));
    double whole = std::floor(value);
    const double fraction = value - whole;
    // Ties go to the even neighbour: 2.5 gives floor 2, which is even, so 2; 3.5 gives 4; -2.5
    // gives floor -3, which is odd, so -2.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0))
        whole += 1.0;
    // The range is checked after rounding, so 32767.4 passes as 32767.
    if (whole < -32768.0 || whole > 32767.0)
        throw AppError(ErrNo::Overflow, QStringLiteral("Overflow"));
    return static_cast<std::int16_t>(whole);
}

std::int32_t ToWholeTwips(double value)
{
    if (std::isnan(value))
        throw AppError(ErrNo::Overflow, QStringLiteral("Overflow"));
    const double whole = std::nearbyint(value); // the default mode: ties to even
    // The check is on the rounded value, so 2147483647.3 still fits.
    if (whole < -2147483648.0 || whole > 2147483647.0)
        throw AppError(ErrNo::Overflow, QStringLiteral("Overflow"));
    return static_cast<std::int32_t>(whole);
}

MainLayout ComputeMainLayout(float screenWidth, float screenHeight, float backdropFrameWidth,
                             float backdropFrameHeight, float panelWidth, float panelHeight)
{
    MainLayout layout;
    // The product is computed in double and only then narrowed to float.
    layout.backdropHeight = static_cast<float>(screenHeight * 0.88);
    layout.backdropWidth = static_cast<float>(screenWidth * 0.95);

    const float scaleWidth = layout.backdropWidth - backdropFrameWidth;
    const float scaleHeight = layout.backdropHeight - backdropFrameHeight;
    // Example: a screen 19200 wide with no frame gives a backdrop 18240 wide, a free width of 960
    // and a left edge of 480.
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
