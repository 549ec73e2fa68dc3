#pragma once

#include "platform/window/screen_picture.h"

namespace vorna {

// Where the picture shows in a window of the given size in pixels: at the 4:3 shape of the
// PC's monitor, as large as fits, centred. Empty when the window has no area.
PixelRect placePicture(int windowWidthPx, int windowHeightPx);

} // namespace vorna
