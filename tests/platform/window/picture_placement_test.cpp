#include "platform/window/picture_placement.h"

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
        {640, 480, {0, 0, 640, 480}},
        {800, 600, {0, 0, 800, 600}},
        {720, 400, {93, 0, 533, 400}}, // wider than 4:3: black at the sides
        {1920, 1080, {240, 0, 1440, 1080}},
        {1280, 1024, {0, 32, 1280, 960}}, // narrower: black above and below
        {400, 800, {0, 250, 400, 300}},
        {721, 401, {93, 0, 535, 401}},
        {3, 2, {0, 0, 3, 2}},
        {4, 5, {0, 1, 4, 3}},
        {1, 1, {0, 0, 1, 1}},
        {0, 400, {}},
        {720, 0, {}},
        {-1, 300, {}},
    };
    for (const auto& [width, height, area] : cases) {
        EXPECT_EQ(placePicture(width, height), area) << width << "x" << height;
    }
}

TEST(PicturePlacement, EveryWindowSizeGetsTheNearestFourThreeShapeThatFits) {
    for (int width = 1; width <= 1200; width += 7) {
        for (int height = 1; height <= 1200; height += 11) {
            const PixelRect area = placePicture(width, height);
            ASSERT_LE(area.x + area.width, width) << width << "x" << height;
            ASSERT_LE(area.y + area.height, height) << width << "x" << height;
            ASSERT_LE(std::abs(2 * area.x + area.width - width), 1) << width << "x" << height;
            ASSERT_LE(std::abs(2 * area.y + area.height - height), 1) << width << "x" << height;
            // One side fills the window; the other is 4:3 of it to the nearest pixel.
            const bool heightFitted =
                area.height == height && std::abs(area.width - height * 4.0 / 3) <= 0.5;
            const bool widthFitted =
                area.width == width && std::abs(area.height - width * 3.0 / 4) <= 0.5;
            ASSERT_TRUE(heightFitted || widthFitted) << width << "x" << height;
        }
    }
}

TEST(PicturePlacement, AWindowOpensAtTheLargestOfThreeSizesThatFits) {
    const PlacementCase cases[] = {
        {1920, 1050, {0, 0, 960, 720}}, {960, 720, {0, 0, 960, 720}}, {1024, 719, {0, 0, 800, 600}},
        {959, 900, {0, 0, 800, 600}},   {800, 600, {0, 0, 800, 600}}, {799, 600, {0, 0, 640, 480}},
        {320, 200, {0, 0, 640, 480}}, // none fits: the smallest
        {0, 0, {0, 0, 640, 480}},     // no desktop to measure
    };
    for (const auto& [width, height, size] : cases) {
        EXPECT_EQ(openingWindowSize(width, height), size) << width << "x" << height;
    }
}

} // namespace
} // namespace vorna
