#include "platform/window/picture_placement.h"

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

} // namespace vorna
