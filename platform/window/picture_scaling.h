#pragma once

#include "platform/window/screen_picture.h"

#include <cstdint>
#include <span>

namespace vorna {

// The pixels of a window showing the picture in `area` by nearest neighbour, each the
// picture's pixel under its middle, that show the part `pictureRect` of the picture.
PixelRect windowRectOf(const PixelRect& pictureRect, const PixelRect& area);

// The pixels of `windowRect`, a part of `area`, as the window shows the picture there: into
// `out` row after row, windowRect.width pixels a row, 0xRRGGBB; `inverted` shows each colour as
// its opposite. `out` holds at least windowRect.width * windowRect.height pixels.
void scalePicture(const ScreenPicture& picture, const PixelRect& area, const PixelRect& windowRect,
                  bool inverted, std::span<std::uint32_t> out);

} // namespace vorna
