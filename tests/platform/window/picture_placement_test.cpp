#include "platform/window/picture_placement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

namespace vorna {
namespace {

struct PlacementCase {
    int width;
    int height;
    PixelRect area;
};

TEST(PicturePlacement, FourThreeAsLargeAsFitsAndCentred) {
    const PlacementCase cases[] = {
        {800, 600, {0, 0, 800, 600}},
        {1920, 1080, {240, 0, 1440, 1080}},
        {1280, 1024, {0, 32, 1280, 960}}, // narrower: black above and below
        // Never below the picture's own 720x400 pixels: wider than 4:3 there.
        {720, 400, {0, 0, 720, 400}},
        {721, 401, {0, 0, 720, 401}},
        {800, 450, {40, 0, 720, 450}},
        {1000, 420, {140, 0, 720, 420}},
        // Windows smaller than the picture (a window manager that ignores the minimum).
        {640, 480, {0, 0, 640, 480}},
        {400, 800, {0, 200, 400, 400}},
        {3, 2, {0, 0, 3, 2}},
        {1, 1, {0, 0, 1, 1}},
        {0, 400, {}},
        {720, 0, {}},
        {-1, 300, {}},
    };
    for (const auto& [width, height, area] : cases) {
        EXPECT_EQ(placePicture(width, height), area) << width << "x" << height;
    }
}

TEST(PicturePlacement, EveryWindowSizeGetsTheNearestFourThreeShapeThatKeepsEveryDot) {
    for (int width = 1; width <= 1600; width += 7) {
        for (int height = 1; height <= 1200; height += 11) {
            const PixelRect area = placePicture(width, height);
            const auto where = [&] { return std::to_string(width) + "x" + std::to_string(height); };
            ASSERT_LE(area.x + area.width, width) << where();
            ASSERT_LE(area.y + area.height, height) << where();
            ASSERT_LE(std::abs(2 * area.x + area.width - width), 1) << where();
            ASSERT_LE(std::abs(2 * area.y + area.height - height), 1) << where();
            ASSERT_GE(area.width, std::min(width, pictureWidthPx)) << where();
            ASSERT_GE(area.height, std::min(height, pictureHeightPx)) << where();
            // One side fills the window; where the other is not held at the picture's own
            // size, it is 4:3 of the first to the nearest pixel.
            ASSERT_TRUE(area.width == width || area.height == height) << where();
            if (area.width > pictureWidthPx && area.height > pictureHeightPx) {
                const bool fourThree = area.width == width
                                           ? std::abs(area.height - width * 3.0 / 4) <= 0.5
                                           : std::abs(area.width - height * 4.0 / 3) <= 0.5;
                ASSERT_TRUE(fourThree) << where();
            }
        }
    }
}

TEST(PicturePlacement, IntegerScalingTakesTheWholeFactorsNearestFourThreeThatFit) {
    const PlacementCase cases[] = {
        {1440, 1200, {0, 0, 1440, 1200}},     // 2x3
        {2160, 1600, {0, 0, 2160, 1600}},     // 3x4
        {2560, 1440, {560, 120, 1440, 1200}}, // 2x3
        {3840, 2160, {840, 280, 2160, 1600}}, // 3x4, nearer 4:3 than 4x5
        {4320, 3200, {0, 0, 4320, 3200}},     // 6x8, as near as 3x4 and larger
        {1920, 1080, {240, 140, 1440, 800}},  // 2x2, as near as 1x1 and larger
        {1024, 768, {152, 184, 720, 400}},    // 1x1
        {720, 400, {0, 0, 720, 400}},
        // Not even 1x1 fits: as without integer scaling.
        {700, 300, {0, 0, 700, 300}},
        {0, 0, {}},
    };
    for (const auto& [width, height, area] : cases) {
        EXPECT_EQ(placePicture(width, height, Scaling::integer), area) << width << "x" << height;
    }
    for (int width = pictureWidthPx; width <= 4000; width += 97) {
        for (int height = pictureHeightPx; height <= 2400; height += 61) {
            const PixelRect area = placePicture(width, height, Scaling::integer);
            ASSERT_EQ(area.width % pictureWidthPx, 0) << width << "x" << height;
            ASSERT_EQ(area.height % pictureHeightPx, 0) << width << "x" << height;
            ASSERT_LE(area.width, width) << width << "x" << height;
            ASSERT_LE(area.height, height) << width << "x" << height;
            ASSERT_EQ(area.x, (width - area.width) / 2) << width << "x" << height;
            ASSERT_EQ(area.y, (height - area.height) / 2) << width << "x" << height;
        }
    }
}

TEST(PicturePlacement, AWindowOpensAtFourThreeNearNineTenthsOfTheDesktop) {
    const PlacementCase cases[] = {
        {1024, 768, {0, 0, 960, 720}},
        {1920, 1080, {0, 0, 1280, 960}},
        {3840, 2160, {0, 0, 2560, 1920}},
        {2560, 1440, {0, 0, 1760, 1320}},
        // Beside a panel, and on a wide screen: the height decides.
        {1920, 1050, {0, 0, 1280, 960}},
        {1366, 768, {0, 0, 960, 720}},
        // Nine tenths of 960x720 is 4.5 steps: the smaller of the two.
        {960, 720, {0, 0, 800, 600}},
        {800, 600, {0, 0, 720, 540}},
        {720, 540, {0, 0, 720, 540}},
        // Nothing at 4:3 fits, or there is no desktop to measure: the smallest window.
        {719, 900, {0, 0, 720, 400}},
        {800, 539, {0, 0, 720, 400}},
        {0, 0, {0, 0, 720, 400}},
    };
    for (const auto& [width, height, size] : cases) {
        EXPECT_EQ(openingWindowSize(width, height), size) << width << "x" << height;
    }
}

} // namespace
} // namespace vorna
