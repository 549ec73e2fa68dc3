/*
 * Maps the PC's sixteen colours to what a terminal can show. colourDepthFor reduces a colour count
 * to one of four depths, and terminalStyle uses the depth to turn a PC text attribute into colour
 * numbers and style flags. The table for 256 colours is filled at compile time by a nearest-colour
 * search, so the functions it calls must stay constexpr.
 */
#include "platform/colour_map.h"

#include <algorithm>
#include <limits>

namespace vorna {

namespace {

// ANSI numbers the colours red-green-yellow where the PC numbers them blue-green-cyan.
constexpr std::array<int, 8> pcToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::array<int, 6> cubeLevels = {0, 95, 135, 175, 215, 255};

constexpr int channel(std::uint32_t rgb, int shift) {
    return static_cast<int>((rgb >> shift) & 0xFF);
}

constexpr long distanceSquared(std::uint32_t a, std::uint32_t b) {
    long sum = 0;
    for (const int shift : {16, 8, 0}) {
        const long d = channel(a, shift) - channel(b, shift);
        sum += d * d;
    }
    return sum;
}

int ansiColour(int pcColour) {
    // The low three bits are renumbered and the bright half kept: PC 9 becomes 4 + 8 = 12.
    return pcToAnsi[pcColour & 7] + (pcColour >= 8 ? 8 : 0);
}

constexpr std::uint32_t cubeRgb(int index) {
    // Indices must be 16 to 255. The last 24 are greys, from 8 up to 238; the others form a 6 by 6
    // by 6 cube, where 196 gives steps 5, 0 and 0, pure red.
    if (index >= 232) {
        const auto grey = static_cast<std::uint32_t>(8 + 10 * (index - 232));
        return grey << 16 | grey << 8 | grey;
    }
    const int cube = index - 16;
    const auto level = [](int step) { return static_cast<std::uint32_t>(cubeLevels[step]); };
    return level(cube / 36) << 16 | level(cube / 6 % 6) << 8 | level(cube % 6);
}

constexpr int nearestCubeColour(std::uint32_t rgb) {
    int best = 16;
    long bestDistance = std::numeric_limits<long>::max();
    // The search starts at 16 because terminals often let users redefine the first sixteen
    // colours. On a tie the lower index stays.
    for (int index = 16; index < 256; ++index) {
        const long distance = distanceSquared(rgb, cubeRgb(index));
        if (distance < bestDistance) {
            best = index;
            bestDistance = distance;
        }
    }
    return best;
}

// The sixteen PC colours' nearest xterm-256 colours, worked out by the compiler.
constexpr std::array<int, 16> pcToXterm256 = [] {
    std::array<int, 16> table{};
    for (std::size_t colour = 0; colour < table.size(); ++colour) {
        table[colour] = nearestCubeColour(pcPalette[colour]);
    }
    return table;
}();

} // namespace

std::uint32_t oppositeColour(std::uint32_t rgb) {
    const auto found = std::find(pcPalette.begin(), pcPalette.end(), rgb);
    if (found == pcPalette.end()) {
        return rgb;
    }
    const auto number = static_cast<std::size_t>(found - pcPalette.begin());
    // XOR with 15 turns a number into 15 minus itself, so 1 pairs with 14; this works because the
    // palette's size is a power of two.
    return pcPalette[number ^ (pcPalette.size() - 1)];
}

ColourDepth colourDepthFor(int colourCount) {
    if (colourCount >= 256) {
        return ColourDepth::colours256;
    }
    if (colourCount >= 16) {
        return ColourDepth::colours16;
    }
    if (colourCount >= 8) {
        return ColourDepth::colours8;
    }
    return ColourDepth::monochrome;
}

std::uint32_t xterm256Rgb(int index) {
    return cubeRgb(index);
}

int nearestXterm256(std::uint32_t rgb) {
    return nearestCubeColour(rgb);
}

TerminalStyle terminalStyle(std::uint8_t attribute, ColourDepth depth) {
    // The low four bits are the foreground, the next three the background and the top bit
    // blinking: 0x9E is colour 14 on 1, blinking.
    const int foreground = attribute & 0x0F;
    const int background = (attribute >> 4) & 0x07;
    TerminalStyle style;
    style.blink = (attribute & 0x80) != 0;
    switch (depth) {
    case ColourDepth::colours256:
        style.foreground = pcToXterm256[foreground];
        style.background = pcToXterm256[background];
        break;
    case ColourDepth::colours16:
        style.foreground = ansiColour(foreground);
        style.background = ansiColour(background);
        break;
    case ColourDepth::colours8:
        // Eight colours have no bright half, so bold stands in for it: 14 becomes ANSI 3 with
        // bold.
        style.foreground = ansiColour(foreground & 7);
        style.background = ansiColour(background);
        style.bold = foreground >= 8;
        break;
    case ColourDepth::monochrome:
        style.bold = foreground >= 8;
        style.reverse = background != 0;
        break;
    }
    return style;
}

} // namespace vorna
