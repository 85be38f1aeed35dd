#pragma once

// Lengths on screen are held in twips: 1440 to the inch. The screen's logical
// dots per inch turn them into pixels and back (15 twips a pixel at 96 dpi).
// A logical dpi that is not positive counts as 96.

inline constexpr double TwipsPerInch = 1440.0;

// The nearest whole pixel (halves away from zero).
int TwipsToPixels(double twips, double logicalDpi);

double PixelsToTwips(double pixels, double logicalDpi);
