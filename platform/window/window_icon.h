#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vorna {

// A square drawing in the PC colours: a colour number a pixel, or -1 for transparent, row by
// row, top row first.
struct IconDrawing {
    int size = 0;
    std::span<const signed char> colours;
};

// The game's own icon for its window, made from the icon's drawing when the game is built.
IconDrawing windowIconDrawing();

// The drawing's pixels as 0xAARRGGBB: the PC colours opaque, transparent pixels clear.
std::vector<std::uint32_t> iconPixels(const IconDrawing& drawing);

} // namespace vorna
