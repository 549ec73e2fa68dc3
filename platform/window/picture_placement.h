#pragma once

#include "platform/window/screen_picture.h"

#include <cstdint>

namespace vorna {

// How the picture is scaled to a window.
enum class Scaling : std::uint8_t {
    fit,     // the 4:3 shape of the PC's monitor, as large as fits
    integer, // whole factors across and down, so that every dot column and row is as wide
};

// The smallest window that shows every dot of the picture: the picture's own size. Smaller, a
// nearest-neighbour scale drops dot columns or rows and the glyphs lose their stems.
inline constexpr int minimumWindowWidthPx = pictureWidthPx;
inline constexpr int minimumWindowHeightPx = pictureHeightPx;

// Where the picture shows in a window of the given size in pixels, centred on black. `fit`:
// at 4:3, as large as fits, but never below the picture's own 720x400 pixels where the window
// has room for them. `integer`: 720x400 times whole factors across and down, the pair whose
// shape is nearest 4:3 among those that fit (the larger of two as near); as `fit` in a window
// smaller than the picture. Empty when the window has no area.
PixelRect placePicture(int windowWidthPx, int windowHeightPx, Scaling scaling = Scaling::fit);

// The size a window opens at, at its place 0, 0: at 4:3 in steps of 160x120 pixels, the step
// nearest nine tenths of the usable part of the desktop (1280x960 on 1920x1080, 960x720 on
// 1024x768), never beyond it; on a desktop too small for 800x600 so, 720x540 where that fits,
// else the smallest window, 720x400.
PixelRect openingWindowSize(int usableWidthPx, int usableHeightPx);

} // namespace vorna
