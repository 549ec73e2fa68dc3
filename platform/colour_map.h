#pragma once

#include <array>
#include <cstdint>

namespace vorna {

// How many colours the terminal offers.
enum class ColourDepth : std::uint8_t { monochrome, colours8, colours16, colours256 };

ColourDepth colourDepthFor(int colourCount);

// The sixteen PC colours as 0xRRGGBB, in PC order.
inline constexpr std::array<std::uint32_t, 16> pcPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The colour that the visual bell shows for a PC colour: the one whose number is 15 less it.
std::uint32_t oppositeColour(std::uint32_t rgb);

// The RGB value of an xterm-256 colour from its colour cube (16-231) or grey ramp (232-255).
std::uint32_t xterm256Rgb(int index);

// The colour of the xterm cube or grey ramp nearest to `rgb`.
int nearestXterm256(std::uint32_t rgb);

// How one PC attribute byte is drawn: terminal colour numbers (-1 for the terminal's
// default), plus the video attributes that stand in for what the colours cannot show.
struct TerminalStyle {
    int foreground = -1;
    int background = -1;
    bool bold = false;
    bool reverse = false;
    bool blink = false;
    friend bool operator==(const TerminalStyle&, const TerminalStyle&) = default;
};

TerminalStyle terminalStyle(std::uint8_t attribute, ColourDepth depth);

} // namespace vorna
