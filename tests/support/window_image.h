#pragma once

#include "platform/window/picture_placement.h"
#include "platform/window/screen_picture.h"

#include <array>
#include <cstdint>
#include <optional>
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

// The VGA's own 8x16 font as Debian's console-data installs it, read here from the file itself
// (unpacked by gzip, then the glyphs of a PC screen font in their order), apart from the game's
// own font reader, to hold the game's glyphs against.
inline constexpr const char* vgaFontFile = "/usr/share/consolefonts/default8x16.psf.gz";
using FontFileGlyphs = std::array<std::array<std::uint8_t, 16>, 256>;
// The font's 256 glyphs; std::nullopt where the file is missing or holds no 8x16 font.
std::optional<FontFileGlyphs> readVgaFontFile();

// A cell that a window's image does not show as the VGA draws it.
struct CellInFont {
    int row = 0; // from 1, as the console counts
    int column = 0;
    std::uint8_t character = 0;
    int wrongDots = 0; // of its 9x16
};
std::ostream& operator<<(std::ostream& out, const CellInFont& cell);

// The cells of `screen` (none blinking) whose 9x16 dots in `image`, the picture scaled into
// `area` and each dot read at its middle, are not those the VGA draws from `font`: the glyph's
// eight columns in the cell's colours, and a ninth that repeats the eighth for the line-drawing
// codes 192 to 223 and shows the background for the others.
std::vector<CellInFont> cellsNotInFont(const WindowImage& image, const PixelRect& area,
                                       const Screen& screen, const FontFileGlyphs& font);

} // namespace vorna::testing
