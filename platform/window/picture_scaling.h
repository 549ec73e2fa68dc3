#pragma once

#include "platform/window/screen_picture.h"

#include <cstdint>
#include <span>

namespace vorna {

// The pixels of a window showing the picture in `area` by nearest neighbour, each the
// picture's pixel under its middle, that show the part `pictureRect` of the picture.
PixelRect windowRectOf(const PixelRect& pictureRect, const PixelRect& area);

// The pixels of `windowRect`, a part of `area`, as the window shows the picture there: into
// `out` row after row, 0xRRGGBB, each row `stridePx` pixels after the one before
// (windowRect.width where it is 0); `inverted` shows each colour as its opposite. `out` holds
// the rows from the first pixel of the first to the last pixel of the last.
void scalePicture(const ScreenPicture& picture, const PixelRect& area, const PixelRect& windowRect,
                  bool inverted, std::span<std::uint32_t> out, std::size_t stridePx = 0);

} // namespace vorna
