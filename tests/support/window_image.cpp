/*
 * Compares the pixels of a window with what they should show, in two directions. mismatchOf walks
 * the window's pixels and maps each one back to the picture, so it also sees what lies around the
 * picture. cellsNotInFont walks the screen's dots and maps each one forward to a window pixel,
 * working from cells and glyphs without a ScreenPicture. pictureOf and readVgaFontFile supply the
 * expected side of each comparison, and the stream operators put the results into words.
 */
#include "tests/support/window_image.h"

#include "platform/colour_map.h"
#include "platform/window/picture_placement.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

namespace vorna::testing {

namespace {

// The source pixels under the middle of pixel `index` of `scaled`: one, or the two beside a
// line that the middle falls on.
std::pair<int, int> sourcesUnder(int index, int scaled, int source) {
    // The middle lies at (index + 1/2) * source / scaled; doubling both sides keeps it in whole
    // numbers. With 720 source pixels scaled to 360, index 0 gives 720 / 720 = 1 with no
    // remainder, so the middle is on the line between 0 and 1. A remainder of 0 means `under` is
    // at least 1, so `under - 1` is never negative.
    const int twice = (2 * index + 1) * source;
    const int under = twice / (2 * scaled);
    return {twice % (2 * scaled) == 0 ? under - 1 : under, under};
}

} // namespace

std::ostream& operator<<(std::ostream& out, const PictureMismatch& mismatch) {
    return out << mismatch.outsideNotBlack << " pixels around the picture not black, "
               << mismatch.notPcColour << " not a PC colour, " << mismatch.wrong
               << " not the picture's";
}

PictureMismatch mismatchOf(const WindowImage& image, const ScreenPicture& picture,
                           Scaling scaling) {
    return mismatchOf(image, picture, placePicture(image.width, image.height, scaling));
}

// Visits the image's pixels only: a part of `area` beyond the image's edge adds nothing to the
// counts.
PictureMismatch mismatchOf(const WindowImage& image, const ScreenPicture& picture,
                           const PixelRect& area) {
    PictureMismatch mismatch;
    // Returning here also keeps a width of 0 from becoming a divisor in sourcesUnder. A height of
    // 0 needs no such test, as no pixel is then inside.
    if (area.width == 0) {
        // An image of nothing shows none of the picture.
        mismatch.wrong = pictureWidthPx * pictureHeightPx;
        return mismatch;
    }
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t colour = image.at(x, y);
            const bool inside =
                x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
            // The counts overlap: a pixel outside the area in a colour beyond the palette adds to
            // both this one and the next.
            mismatch.outsideNotBlack += !inside && colour != 0;
            mismatch.notPcColour +=
                std::find(pcPalette.begin(), pcPalette.end(), colour) == pcPalette.end();
            if (!inside) {
                continue;
            }
            const auto [left, right] = sourcesUnder(x - area.x, area.width, pictureWidthPx);
            const auto [top, bottom] = sourcesUnder(y - area.y, area.height, pictureHeightPx);
            // Off the lines, left equals right and top equals bottom, and the four comparisons are
            // one. Where the middle falls on a corner, any of the four neighbours will do.
            mismatch.wrong +=
                colour != picture.pixel(left, top) && colour != picture.pixel(right, top) &&
                colour != picture.pixel(left, bottom) && colour != picture.pixel(right, bottom);
        }
    }
    return mismatch;
}

ScreenPicture pictureOf(const Screen& screen, const CursorState& cursor, BlinkPhase phase) {
    ScreenPicture picture;
    picture.draw(screen, cursor, phase);
    return picture;
}

std::optional<FontFileGlyphs> readVgaFontFile() {
    const std::string command = std::string("gzip -dc ") + vgaFontFile + " 2>/dev/null";
    // popen starts a shell, so a missing file still yields a stream, only an empty one; the size
    // test below catches it. The deleter closes the pipe on every return.
    const std::unique_ptr<FILE, int (*)(FILE*)> unpacking(::popen(command.c_str(), "r"), ::pclose);
    if (!unpacking) {
        return std::nullopt;
    }
    std::string bytes;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, unpacking.get())) > 0;) {
        bytes.append(buffer, got);
    }
    // A PC screen font of version 1: 0x36 0x04, its mode, its glyphs' height; then the glyphs.
    constexpr std::size_t header = 4;
    constexpr std::size_t height = 16;
    // The size is tested first, so that the header bytes exist when they are read: at least 4 +
    // 256 * 16 = 4100 bytes. Anything after the 256 glyphs is ignored.
    if (bytes.size() < header + 256 * height || bytes[0] != '\x36' || bytes[1] != '\x04' ||
        static_cast<std::size_t>(bytes[3]) != height) {
        return std::nullopt;
    }
    FontFileGlyphs glyphs{};
    for (std::size_t glyph = 0; glyph < glyphs.size(); ++glyph) {
        for (std::size_t row = 0; row < height; ++row) {
            glyphs[glyph][row] = static_cast<std::uint8_t>(bytes[header + glyph * height + row]);
        }
    }
    return glyphs;
}

std::ostream& operator<<(std::ostream& out, const CellInFont& cell) {
    // As an int the code prints as a number; a std::uint8_t would print as a character.
    return out << "row " << cell.row << ", column " << cell.column << " (byte "
               << int{cell.character} << "): " << cell.wrongDots << " dots wrong";
}

std::vector<CellInFont> cellsNotInFont(const WindowImage& image, const PixelRect& area,
                                       const Screen& screen, const FontFileGlyphs& font) {
    // The window's pixel whose middle lies in dot `dot` of `dots` scaled to `scaled` pixels.
    const auto middle = [](int dot, int scaled, int dots) {
        // Dot 0 of 720 scaled to 1440 gives pixel 1, dot 1 gives pixel 3. Scaled to 360, both give
        // pixel 0, so an area smaller than the picture cannot show each dot by itself.
        return (2 * dot + 1) * scaled / (2 * dots);
    };
    std::vector<CellInFont> wrong;
    for (int row = 0; row < screenRows; ++row) {
        for (int column = 0; column < screenColumns; ++column) {
            const Cell& cell = screen[row][column];
            const auto& glyph = font[cell.character];
            const bool ninthRepeats = cell.character >= 192 && cell.character <= 223;
            CellInFont seen{row + 1, column + 1, cell.character, 0};
            for (int y = 0; y < cellHeightPx; ++y) {
                for (int x = 0; x < cellWidthPx; ++x) {
                    // Bit 7 is the leftmost dot. The ninth dot, x = 8, reads bit 0 again: a row of
                    // 0x01 sets dot 7, and dot 8 too for code 196 but not for 65.
                    const int column8 = std::min(x, 7);
                    const bool set =
                        (x < 8 || ninthRepeats) && (glyph[y] >> (7 - column8) & 1) != 0;
                    // Attribute 0x1E gives colour 14 for a set dot and 1 for a clear one. The top
                    // bit is masked off, so 0x9E gives the same.
                    const std::uint32_t expected =
                        pcPalette[set ? cell.attribute & 0x0F : (cell.attribute >> 4) & 0x07];
                    const int atX =
                        area.x + middle(column * cellWidthPx + x, area.width, pictureWidthPx);
                    const int atY =
                        area.y + middle(row * cellHeightPx + y, area.height, pictureHeightPx);
                    // WindowImage::at does not check its range, so `area` must lie wholly within
                    // the image.
                    seen.wrongDots += image.at(atX, atY) != expected;
                }
            }
            if (seen.wrongDots > 0) {
                wrong.push_back(seen);
            }
        }
    }
    return wrong;
}

} // namespace vorna::testing
