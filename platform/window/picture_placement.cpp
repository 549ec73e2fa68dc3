#include "platform/window/picture_placement.h"

#include <iterator>

namespace vorna {

PixelRect placePicture(int windowWidthPx, int windowHeightPx) {
    if (windowWidthPx <= 0 || windowHeightPx <= 0) {
        return {};
    }
    // Sizes to the nearest pixel; 64-bit so that no window size overflows.
    const long long width = windowWidthPx;
    const long long height = windowHeightPx;
    PixelRect area;
    if (width * 3 >= height * 4) {
        area.height = windowHeightPx;
        area.width = static_cast<int>((height * 4 + 1) / 3);
    } else {
        area.width = windowWidthPx;
        area.height = static_cast<int>((width * 3 + 2) / 4);
    }
    area.x = (windowWidthPx - area.width) / 2;
    area.y = (windowHeightPx - area.height) / 2;
    return area;
}

PixelRect openingWindowSize(int usableWidthPx, int usableHeightPx) {
    constexpr PixelRect sizes[] = {{0, 0, 960, 720}, {0, 0, 800, 600}, {0, 0, 640, 480}};
    for (const PixelRect& size : sizes) {
        if (size.width <= usableWidthPx && size.height <= usableHeightPx) {
            return size;
        }
    }
    return sizes[std::size(sizes) - 1];
}

} // namespace vorna
