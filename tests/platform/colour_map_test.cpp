/*
 * Checks how PC text attributes and colours turn into what a terminal can show. The nearest xterm
 * indices fixed by the first test, such as 130 for brown, reappear in the 256-colour cases of the
 * style test. Two further tests cover the choice of a depth from a colour count and the pairing of
 * opposite colours.
 */
#include "platform/colour_map.h"

#include <gtest/gtest.h>

namespace vorna {
namespace {

TEST(ColourMap, PcColoursTakeTheirNearestXterm256Colours) {
    // Brown (6) must come out as 0xAF5F00, not olive or yellow; the greys from the grey ramp.
    const int expected[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                              240, 63, 83, 87, 203, 207, 227, 231};
    for (int colour = 0; colour < 16; ++colour) {
        EXPECT_EQ(nearestXterm256(pcPalette[colour]), expected[colour]) << "colour " << colour;
    }
    // Index 130 lies in the colour cube: 130 - 16 = 114 = 3 * 36 + 1 * 6 + 0, so its levels are
    // 0xAF, 0x5F and 0x00.
    EXPECT_EQ(xterm256Rgb(130), 0xAF5F00u);
    EXPECT_EQ(xterm256Rgb(248), 0xA8A8A8u);
}

struct StyleCase {
    std::uint8_t attribute;
    ColourDepth depth;
    TerminalStyle style;
};

TEST(ColourMap, AttributesOfTheGameOnEachKindOfTerminal) {
    using enum ColourDepth;
    // An attribute holds the foreground in its low four bits, the background in the next three and
    // blinking in the top one: 0xEE is 14 on 6, blinking. With eight colours a bright foreground
    // drops by 8 and sets the first flag instead, so 15 becomes 7.
    const StyleCase cases[] = {
        // White on brown, the site window.
        {0x6F, colours256, {231, 130, false, false, false}},
        {0x6F, colours16, {15, 3, false, false, false}},
        {0x6F, colours8, {7, 3, true, false, false}},
        // White on blue and yellow on red: ANSI swaps blue with red.
        {0x1F, colours16, {15, 4, false, false, false}},
        {0x4E, colours16, {11, 1, false, false, false}},
        {0x4E, colours8, {3, 1, true, false, false}},
        // Brown on light grey: ANSI swaps cyan with brown.
        {0x76, colours16, {3, 7, false, false, false}},
        {0x07, colours8, {7, 0, false, false, false}},
        // Blinking yellow on brown.
        {0xEE, colours256, {227, 130, false, false, true}},
        {0xEE, colours8, {3, 3, true, false, true}},
        {0x70, monochrome, {-1, -1, false, true, false}},
    };
    for (const auto& [attribute, depth, style] : cases) {
        const TerminalStyle got = terminalStyle(attribute, depth);
        EXPECT_EQ(got, style) << "attribute " << std::hex << int{attribute} << " depth "
                              << static_cast<int>(depth) << ": got " << std::dec << got.foreground
                              << " on " << got.background;
    }
}

TEST(ColourMap, DepthFollowsTheColourCount) {
    EXPECT_EQ(colourDepthFor(0), ColourDepth::monochrome);
    EXPECT_EQ(colourDepthFor(8), ColourDepth::colours8);
    // A count between two depths takes the lower one.
    EXPECT_EQ(colourDepthFor(88), ColourDepth::colours16);
    EXPECT_EQ(colourDepthFor(256), ColourDepth::colours256);
    EXPECT_EQ(colourDepthFor(16777216), ColourDepth::colours256);
}

TEST(ColourMap, OppositeColoursPairTheSixteen) {
    // These are not plain RGB complements: inverting 0xAA5500 would give 0x55AAFF, but its partner
    // is 0x5555FF.
    const std::pair<std::uint32_t, std::uint32_t> pairs[] = {
        {0x000000, 0xFFFFFF}, {0x0000AA, 0xFFFF55}, {0xAA5500, 0x5555FF},
        {0xAAAAAA, 0x555555}, {0x00AA00, 0xFF55FF}, {0xAA0000, 0x55FFFF},
    };
    for (const auto& [colour, opposite] : pairs) {
        EXPECT_EQ(oppositeColour(colour), opposite) << std::hex << colour;
        EXPECT_EQ(oppositeColour(opposite), colour) << std::hex << opposite;
    }
}

} // namespace
} // namespace vorna
