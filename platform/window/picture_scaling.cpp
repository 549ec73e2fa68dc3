/*
 * Scales the picture to its area of the window by nearest neighbour, and maps picture rectangles
 * to the window pixels that show them. sourceUnder finds the source pixel under a window pixel's
 * middle and firstShowing goes the other way, so windowRectOf covers just the pixels that
 * scalePicture fills from that part. The two must round alike, or changed pixels could be left
 * stale.
 */
#include "platform/window/picture_scaling.h"

#include "platform/colour_map.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace vorna {

namespace {

// The first of `scaled` pixels whose middle lies at or beyond source pixel `source` of
// `sourceSize`: pixel i shows source pixel floor((2i + 1) * sourceSize / (2 * scaled)).
int firstShowing(int source, int scaled, int sourceSize) {
    const long long reach = 2LL * scaled * source - sourceSize;
    const long long step = 2LL * sourceSize;
    // Rounds the division up. For 720 source pixels on 1440, source 1 gives reach 2160 and step
    // 1440, so first is 2: pixel 1 still shows source 0.
    const long long first = reach <= 0 ? 0 : (reach + step - 1) / step;
    return static_cast<int>(std::min<long long>(first, scaled));
}

int sourceUnder(int pixel, int scaled, int sourceSize) {
    return static_cast<int>((2LL * pixel + 1) * sourceSize / (2LL * scaled));
}

} // namespace

PixelRect windowRectOf(const PixelRect& pictureRect, const PixelRect& area) {
    const int left = firstShowing(pictureRect.x, area.width, pictureWidthPx);
    // The right edge is the first pixel of the next source column, so neighbouring rectangles meet
    // without gap or overlap; in a shrunken area a narrow one can come out empty.
    const int right = firstShowing(pictureRect.x + pictureRect.width, area.width, pictureWidthPx);
    const int top = firstShowing(pictureRect.y, area.height, pictureHeightPx);
    const int bottom =
        firstShowing(pictureRect.y + pictureRect.height, area.height, pictureHeightPx);
    return {area.x + left, area.y + top, right - left, bottom - top};
}

void scalePicture(const ScreenPicture& picture, const PixelRect& area, const PixelRect& windowRect,
                  bool inverted, std::span<std::uint32_t> out, std::size_t stridePx) {
    const auto width = static_cast<std::size_t>(windowRect.width);
    const std::size_t stride = stridePx == 0 ? width : stridePx;
    std::vector<int> columns(width);
    for (std::size_t x = 0; x < width; ++x) {
        columns[x] =
            sourceUnder(windowRect.x - area.x + static_cast<int>(x), area.width, pictureWidthPx);
    }
    std::array<std::uint32_t, pictureWidthPx> opposite{};
    const auto pixels = picture.pixels();
    // No source row is -1, so the first row is always built and never copied from before the
    // buffer.
    int lastSource = -1;
    for (int y = 0; y < windowRect.height; ++y) {
        std::uint32_t* row = out.data() + static_cast<std::size_t>(y) * stride;
        const int source = sourceUnder(windowRect.y - area.y + y, area.height, pictureHeightPx);
        if (source == lastSource) {
            // Rows that show the same picture row are copies of the one before.
            std::memcpy(row, row - stride, width * sizeof *row);
            continue;
        }
        lastSource = source;
        const std::uint32_t* from =
            pixels.data() + static_cast<std::size_t>(source) * pictureWidthPx;
        if (inverted) {
            // Works on a copy of the picture row, so the picture keeps its own colours and columns
            // index both alike.
            std::transform(from, from + pictureWidthPx, opposite.begin(), oppositeColour);
            from = opposite.data();
        }
        for (std::size_t x = 0; x < width; ++x) {
            row[x] = from[columns[x]];
        }
    }
}

} // namespace vorna
