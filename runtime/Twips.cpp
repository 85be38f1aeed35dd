/*
 * Converts twips to pixels and back at a logical dpi: 300 twips at 120 dpi give 300 × 120 / 1440 =
 * 25 pixels.
 */
#include "runtime/Twips.h"

#include <cmath>

namespace {
double usableDpi(double logicalDpi)
{
    return logicalDpi > 0 ? logicalDpi : 96.0;
}
} // namespace

int TwipsToPixels(double twips, double logicalDpi)
{
    return static_cast<int>(std::lround(twips * usableDpi(logicalDpi) / TwipsPerInch));
}

double PixelsToTwips(double pixels, double logicalDpi)
{
    return pixels * TwipsPerInch / usableDpi(logicalDpi);
}
