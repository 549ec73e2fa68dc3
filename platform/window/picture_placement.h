#pragma once

#include "platform/window/screen_picture.h"

namespace vorna {

// Where the picture shows in a window of the given size in pixels: at the 4:3 shape of the
// PC's monitor, as large as fits, centred. Empty when the window has no area.
PixelRect placePicture(int windowWidthPx, int windowHeightPx);

// The size a window opens at, at its place 0, 0: the largest of 960x720, 800x600 and 640x480
// that fits the usable part of the desktop, and 640x480 where none does.
PixelRect openingWindowSize(int usableWidthPx, int usableHeightPx);

} // namespace vorna
