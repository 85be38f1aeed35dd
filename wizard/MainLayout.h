#pragma once

#include <cstdint>

// Where the main window's content goes on a screen, in twips: the backdrop
// pctWallPaper takes 95 % of the screen's width and 88 % of its height and
// stands centred across, a fifth of the free height from the top; the panel
// ssBackPanel keeps its size and stands centred across the backdrop, two
// fifths of its free height from the top; the heading lblZVK is as wide as
// the backdrop. Sizes and places are single precision, as the controls hold
// them; the free-space values are whole numbers.
struct MainLayout
{
    float backdropWidth = 0;
    float backdropHeight = 0;
    std::int32_t freeWidth = 0;  // screen width - backdrop inner width
    std::int32_t freeHeight = 0; // screen height - backdrop inner height
    float backdropLeft = 0;
    float backdropTop = 0;
    std::int32_t panelFreeWidth = 0;  // backdrop width - panel width
    std::int32_t panelFreeHeight = 0; // backdrop height - panel height
    float panelLeft = 0;
    float panelTop = 0;
    float labelWidth = 0;
};

inline constexpr float PanelWidthTwips = 7335;
inline constexpr float PanelHeightTwips = 3735;

// The layout for a screen of the given size. backdropFrameWidth and
// backdropFrameHeight are what the backdrop's frame takes from its outer size
// (both sides together; 0 without a frame). The free-space values are held
// in 32 bits, so that every screen up to 8K and beyond lays out; AppError 6
// "Overflow" is raised only for a value no screen can show (see
// ToWholeTwips).
MainLayout ComputeMainLayout(float screenWidth, float screenHeight, float backdropFrameWidth = 0,
                             float backdropFrameHeight = 0, float panelWidth = PanelWidthTwips,
                             float panelHeight = PanelHeightTwips);

// A free-space value as a whole number of twips: rounded to the nearest, a
// half to the even neighbour. Raises AppError 6 "Overflow" when it is not a
// number or does not fit in 32 bits.
std::int32_t ToWholeTwips(double value);

// A value held in a 16-bit whole number: rounded to the nearest, a half to
// the even neighbour. Raises AppError 6 "Overflow" outside -32768..32767.
std::int16_t ToInteger16(double value);
