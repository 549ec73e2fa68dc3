/*
 * Checks that the picture of the text screen is scaled into a window's area without gaps, overlaps
 * or wrong pixels. Both tests go through the same list of areas. The first maps each cell with
 * windowRectOf and counts how often every pixel of the area is hit; the second draws a screen with
 * scalePicture, strip by strip, and compares the assembled window with the picture.
 */
#include "platform/window/picture_scaling.h"
#include "tests/support/window_image.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <span>
#include <vector>

namespace vorna {
namespace {

using testing::PictureMismatch;

// Each is x, y, width and height in the window. Three of them start away from 0, 0, so that an
// offset forgotten in the arithmetic shows.
const PixelRect areas[] = {
    {0, 0, 720, 400}, {0, 0, 960, 720},     {40, 0, 720, 450},  {13, 7, 1001, 555},
    {0, 0, 640, 480}, {480, 0, 2880, 2160}, {0, 0, 1440, 1200},
};

// The window pixels of each cell: together, the cells cover the picture's area exactly once.
TEST(PictureScaling, TheCellsOfThePictureTileItsArea) {
    for (const PixelRect& area : areas) {
        std::vector<int> covered(static_cast<std::size_t>(area.width) * area.height);
        for (int row = 0; row < screenRows; ++row) {
            for (int column = 0; column < screenColumns; ++column) {
                const PixelRect cell{column * cellWidthPx, row * cellHeightPx, cellWidthPx,
                                     cellHeightPx};
                const PixelRect part = windowRectOf(cell, area);
                for (int y = part.y; y < part.y + part.height; ++y) {
                    for (int x = part.x; x < part.x + part.width; ++x) {
                        // The part is in window coordinates, but covered begins at the area's
                        // corner: in the area at 13, 7 the window pixel 14, 8 has index 1 * 1001 +
                        // 1 = 1002.
                        ++covered[static_cast<std::size_t>(y - area.y) * area.width + x - area.x];
                    }
                }
            }
        }
        // A gap leaves a 0 and an overlap a 2 or more, so every count has to be exactly 1.
        EXPECT_EQ(std::count(covered.begin(), covered.end(), 1), std::ssize(covered)) << area.width;
        EXPECT_EQ(windowRectOf({0, 0, pictureWidthPx, pictureHeightPx}, area), area);
    }
}

// A screen where neighbouring cells differ.
Screen checkered() {
    Screen screen{};
    for (int row = 0; row < screenRows; ++row) {
        for (int column = 0; column < screenColumns; ++column) {
            // Row 1, column 2 gets character 179 and colours 5. The remainder by 128 keeps the top
            // bit of the colours, the blink bit, clear.
            screen[row][column] = {static_cast<std::uint8_t>(176 + (row + column) % 48),
                                   static_cast<std::uint8_t>((row * 3 + column) % 128)};
        }
    }
    return screen;
}

// Scaled in pieces of rows, into a buffer of each piece's own or straight into the window's
// pixels (rows a window's width apart, as in shared memory), which must keep what lies beside.
TEST(PictureScaling, EachWindowPixelShowsThePicturesPixelUnderItsMiddle) {
    const ScreenPicture picture = testing::pictureOf(checkered());
    for (const bool inPlace : {false, true}) {
        for (const PixelRect& area : areas) {
            // The window is the area with black around it.
            testing::WindowImage image{area.x * 2 + area.width, area.y * 2 + area.height, {}};
            image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0);
            // An area 400 high gives ten strips of 37 rows and a last one of 30.
            for (int top = 0; top < area.height; top += 37) {
                const PixelRect piece{area.x, area.y + top, area.width,
                                      std::min(37, area.height - top)};
                // The index of the strip's first pixel in the whole window: for the area at 13, 7
                // the window is 1027 wide, so the second strip starts at 44 * 1027 + 13 = 45201.
                const auto first = static_cast<std::size_t>(piece.y) * image.width + piece.x;
                if (inPlace) {
                    scalePicture(picture, area, piece, false,
                                 std::span(image.pixels).subspan(first),
                                 static_cast<std::size_t>(image.width));
                    continue;
                }
                std::vector<std::uint32_t> pixels(static_cast<std::size_t>(piece.width) *
                                                  piece.height);
                // With no row distance given, the rows lie packed at the strip's own width, so
                // they are copied into the window one by one below.
                scalePicture(picture, area, piece, false, pixels);
                for (int y = 0; y < piece.height; ++y) {
                    std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(y) * piece.width,
                                piece.width,
                                image.pixels.begin() + static_cast<std::ptrdiff_t>(first) +
                                    static_cast<std::ptrdiff_t>(y) * image.width);
                }
            }
            EXPECT_EQ(mismatchOf(image, picture, area), PictureMismatch{})
                << area.width << (inPlace ? " in place" : "");
        }
    }
}

} // namespace
} // namespace vorna
