#pragma once

#include "platform/window/picture_placement.h"
#include "platform/window/screen_picture.h"

#include <cstdint>
#include <ostream>
#include <vector>

namespace vorna::testing {

// What a window shows: its pixels as 0xRRGGBB, row by row.
struct WindowImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)] & 0xFFFFFF;
    }
};

// How far a window's image is from showing a picture in its place (placePicture, by `scaling`),
// centred on black, scaled by nearest neighbour: pixels around the picture's area that are not
// black, pixels anywhere that are not one of the sixteen PC colours, and pixels of the area that do
// not show the picture's pixel under their middle (either one where it falls on a line
// between two). Each is 0 for an image that shows it; an empty image shows none of it.
struct PictureMismatch {
    int outsideNotBlack = 0;
    int notPcColour = 0;
    int wrong = 0;
    friend bool operator==(const PictureMismatch&, const PictureMismatch&) = default;
};

std::ostream& operator<<(std::ostream& out, const PictureMismatch& mismatch);

PictureMismatch mismatchOf(const WindowImage& image, const ScreenPicture& picture,
                           Scaling scaling = Scaling::fit);
// The same for the picture in a given area of the window.
PictureMismatch mismatchOf(const WindowImage& image, const ScreenPicture& picture,
                           const PixelRect& area);

// The picture of a screen in the given phases, as a first frame draws it.
ScreenPicture pictureOf(const Screen& screen, const CursorState& cursor = {},
                        BlinkPhase phase = {});

} // namespace vorna::testing
