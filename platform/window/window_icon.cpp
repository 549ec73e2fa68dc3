/*
 * Looks up each colour number of a drawing in pcPalette and sets its alpha byte, while a negative
 * number becomes 0, wholly transparent.
 */
#include "platform/window/window_icon.h"

#include "platform/colour_map.h"

namespace vorna {

std::vector<std::uint32_t> iconPixels(const IconDrawing& drawing) {
    constexpr std::uint32_t opaque = 0xFF000000;
    std::vector<std::uint32_t> pixels;
    pixels.reserve(drawing.colours.size());
    for (const signed char colour : drawing.colours) {
        pixels.push_back(colour < 0 ? 0 : opaque | pcPalette[static_cast<std::size_t>(colour)]);
    }
    return pixels;
}

} // namespace vorna
