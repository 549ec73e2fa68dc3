#include "platform/window/picture_placement.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace vorna {

namespace {

PixelRect centred(int windowWidthPx, int windowHeightPx, int widthPx, int heightPx) {
    return {(windowWidthPx - widthPx) / 2, (windowHeightPx - heightPx) / 2, widthPx, heightPx};
}

PixelRect fitted(int windowWidthPx, int windowHeightPx) {
    // Sizes to the nearest pixel; 64-bit so that no window size overflows.
    const long long width = windowWidthPx;
    const long long height = windowHeightPx;
    int areaWidth = windowWidthPx;
    int areaHeight = windowHeightPx;
    // A window at least as wide as 4:3 keeps its full height, a narrower one its full width:
    // 1920x1080 gives (4320 + 1) / 3 = 1440 across, centred at x 240.
    if (width * 3 >= height * 4) {
        areaWidth = static_cast<int>((height * 4 + 1) / 3);
    } else {
        areaHeight = static_cast<int>((width * 3 + 2) / 4);
    }
    // The inner minimum keeps the area inside the window. In a 720x400 window the 4:3 width would
    // be 533, too few for the dot columns, so it goes back up to 720.
    areaWidth = std::max(areaWidth, std::min(windowWidthPx, pictureWidthPx));
    areaHeight = std::max(areaHeight, std::min(windowHeightPx, pictureHeightPx));
    return centred(windowWidthPx, windowHeightPx, areaWidth, areaHeight);
}

// How far a picture of `across` by `down` times its size is from 4:3, as the larger of its
// width-to-height ratio and 4:3's over the smaller: numerator and denominator, in whole numbers.
struct ShapeError {
    long long larger;
    long long smaller;
};

ShapeError shapeError(int across, int down) {
    // 720 across / 400 down against 4 / 3: 2160 across against 1600 down.
    const long long width = 3LL * pictureWidthPx * across;
    const long long height = 4LL * pictureHeightPx * down;
    return {std::max(width, height), std::min(width, height)};
}

// Compares the ratios by cross-multiplying, so that shapes such as 1x1 and 2x2 come out exactly
// equal; both `smaller` values must be above zero.
bool nearer(const ShapeError& a, const ShapeError& b) {
    return a.larger * b.smaller < b.larger * a.smaller;
}

PixelRect integerScaled(int windowWidthPx, int windowHeightPx) {
    const int mostAcross = windowWidthPx / pictureWidthPx;
    const int mostDown = windowHeightPx / pictureHeightPx;
    if (mostAcross < 1 || mostDown < 1) {
        return fitted(windowWidthPx, windowHeightPx);
    }
    int bestAcross = 1;
    int bestDown = 1;
    for (int down = 1; down <= mostDown; ++down) {
        for (int across = 1; across <= mostAcross; ++across) {
            const ShapeError error = shapeError(across, down);
            const ShapeError best = shapeError(bestAcross, bestDown);
            // Equal shapes go to the larger area. 2560x1600 allows 3 across and 4 down, where 6480
            // against 6400 beats the other pairs, giving 2160x1600 at 200, 0.
            const bool asNear = !nearer(best, error) && !nearer(error, best);
            if (nearer(error, best) || (asNear && across * down > bestAcross * bestDown)) {
                bestAcross = across;
                bestDown = down;
            }
        }
    }
    return centred(windowWidthPx, windowHeightPx, bestAcross * pictureWidthPx,
                   bestDown * pictureHeightPx);
}

} // namespace

PixelRect placePicture(int windowWidthPx, int windowHeightPx, Scaling scaling) {
    if (windowWidthPx <= 0 || windowHeightPx <= 0) {
        return {};
    }
    return scaling == Scaling::integer ? integerScaled(windowWidthPx, windowHeightPx)
                                       : fitted(windowWidthPx, windowHeightPx);
}

PixelRect openingWindowSize(int usableWidthPx, int usableHeightPx) {
    constexpr int stepWidthPx = 160;
    constexpr int stepHeightPx = 120;
    // 800x600, the first step whose width holds the picture's 720 pixels.
    constexpr int fewestSteps = 5;
    const double fitting = std::min(static_cast<double>(usableWidthPx) / stepWidthPx,
                                    static_cast<double>(usableHeightPx) / stepHeightPx);
    // The step nearest nine tenths of the screen, the smaller of two as near; from 5 steps on
    // that is never beyond the screen.
    const int steps = static_cast<int>(std::ceil(0.9 * fitting - 0.5));
    if (steps >= fewestSteps) {
        return {0, 0, steps * stepWidthPx, steps * stepHeightPx};
    }
    // A small screen: the smallest window at 4:3 where it fits, else the smallest window.
    constexpr PixelRect smallest4By3{0, 0, pictureWidthPx, pictureWidthPx * 3 / 4};
    if (smallest4By3.width <= usableWidthPx && smallest4By3.height <= usableHeightPx) {
        return smallest4By3;
    }
    return {0, 0, minimumWindowWidthPx, minimumWindowHeightPx};
}

} // namespace vorna
