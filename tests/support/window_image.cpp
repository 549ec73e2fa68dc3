/*
 * Judges a window's pixels against the picture they should show, without scaling the picture
 * itself. For each window pixel inside the picture's area, it works back to the source pixels
 * under its middle and compares colours; pixels outside must be black. The result is three counts
 * rather than a yes or no, so a failed comparison can print what kind of difference there was.
 */
#include "tests/support/window_image.h"

#include "platform/colour_map.h"
#include "platform/window/picture_placement.h"

#include <algorithm>
#include <utility>

namespace vorna::testing {

namespace {

// The source pixels under the middle of pixel `index` of `scaled`: one, or the two beside a
// line that the middle falls on.
std::pair<int, int> sourcesUnder(int index, int scaled, int source) {
    // The middle lies at (index + 1/2) * source / scaled; doubling both sides keeps it in whole
    // numbers. Shrinking 4 pixels to 2, index 1 gives 12 / 4 = 3 with no remainder, so the middle
    // is on the line between 2 and 3. A zero remainder means `under` is at least 1, so `under - 1`
    // stays in range.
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

PictureMismatch mismatchOf(const WindowImage& image, const ScreenPicture& picture,
                           const PixelRect& area) {
    PictureMismatch mismatch;
    // Without this return, no pixel would count as inside and `wrong` would stay 0, as if the
    // picture were there.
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
            mismatch.outsideNotBlack += !inside && colour != 0;
            // Counted before the area test, so it covers the surround as well; one pixel can add
            // to more than one count.
            mismatch.notPcColour +=
                std::find(pcPalette.begin(), pcPalette.end(), colour) == pcPalette.end();
            if (!inside) {
                continue;
            }
            const auto [left, right] = sourcesUnder(x - area.x, area.width, pictureWidthPx);
            const auto [top, bottom] = sourcesUnder(y - area.y, area.height, pictureHeightPx);
            // Wrong only if none of the four candidates fits. They are all the same pixel unless
            // the middle falls on a line, across or down.
            mismatch.wrong +=
                colour != picture.pixel(left, top) && colour != picture.pixel(right, top) &&
                colour != picture.pixel(left, bottom) && colour != picture.pixel(right, bottom);
        }
    }
    return mismatch;
}

// Starts from a new picture on every call, so nothing drawn earlier can show in the result.
ScreenPicture pictureOf(const Screen& screen, const CursorState& cursor, BlinkPhase phase) {
    ScreenPicture picture;
    picture.draw(screen, cursor, phase);
    return picture;
}

} // namespace vorna::testing
