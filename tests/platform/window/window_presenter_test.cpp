#include "platform/colour_map.h"
#include "platform/sdl_functions.h"
#include "platform/sdl_library.h"
#include "platform/window/picture_placement.h"
#include "platform/window/window_presenter.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace vorna {
namespace {

struct WindowImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[y * width + x]; }
};

// Windows without a display: SDL's dummy video driver, drawn by the software renderer, started
// through SDL's owner as the game starts it.
class DummyVideo : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_TRUE(sdl_.start(SdlLibrary::Subsystem::video));
    }
    void TearDown() override {
        sdl_.stop(SdlLibrary::Subsystem::video);
        ::unsetenv("SDL_VIDEODRIVER");
    }

    // What the window shows now.
    WindowImage windowImage(const WindowPresenter& presenter) const;
    SDL_Window* windowOf(const WindowPresenter& presenter) const {
        return sdl_.functions().GetWindowFromID(presenter.windowId());
    }

    SdlLibrary sdl_;
};

WindowImage DummyVideo::windowImage(const WindowPresenter& presenter) const {
    const SdlFunctions& sdl = sdl_.functions();
    SDL_Renderer* renderer = sdl.GetRenderer(windowOf(presenter));
    WindowImage image;
    sdl.GetRendererOutputSize(renderer, &image.width, &image.height);
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    EXPECT_EQ(sdl.RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB888, image.pixels.data(),
                                   image.width * 4),
              0)
        << sdl.GetError();
    return image;
}

// Every colour pair and every code somewhere, some of them blinking.
Screen colourfulScreen() {
    Screen screen{};
    for (int row = 0; row < screenRows; ++row) {
        for (int column = 0; column < screenColumns; ++column) {
            const int index = row * screenColumns + column;
            screen[row][column] = {static_cast<std::uint8_t>(index % 256),
                                   static_cast<std::uint8_t>(index * 37 % 256)};
        }
    }
    return screen;
}

// The source pixels under the middle of pixel `index` of `scaled`: one, or the two beside a
// line that the middle falls on.
std::pair<int, int> sourcesUnder(int index, int scaled, int source) {
    const int twice = (2 * index + 1) * source;
    const int under = twice / (2 * scaled);
    return {twice % (2 * scaled) == 0 ? under - 1 : under, under};
}

// The window shows `picture` in the area its size gives, black around it, and nothing but
// the sixteen colours anywhere.
void expectShown(const WindowImage& image, const ScreenPicture& picture) {
    const PixelRect area = placePicture(image.width, image.height);
    ASSERT_GT(area.width, 0);
    int outsideNotBlack = 0;
    int notPcColour = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t colour = image.at(x, y) & 0xFFFFFF;
            const bool inside =
                x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
            outsideNotBlack += !inside && colour != 0;
            notPcColour += std::ranges::find(pcPalette, colour) == pcPalette.end();
        }
    }
    EXPECT_EQ(outsideNotBlack, 0);
    EXPECT_EQ(notPcColour, 0);
    // Each pixel of the area shows the picture's pixel under its middle (either one where the
    // middle falls on the line between two).
    int wrong = 0;
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) {
            const auto [left, right] = sourcesUnder(x - area.x, area.width, pictureWidthPx);
            const auto [top, bottom] = sourcesUnder(y - area.y, area.height, pictureHeightPx);
            const std::uint32_t colour = image.at(x, y) & 0xFFFFFF;
            wrong += colour != picture.pixel(left, top) && colour != picture.pixel(right, top) &&
                     colour != picture.pixel(left, bottom) &&
                     colour != picture.pixel(right, bottom);
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(DummyVideo, TheWindowShowsThePictureAtFourThreeOnBlack) {
    auto [presenter, error] = WindowPresenter::open(sdl_, 1000, 600);
    ASSERT_TRUE(presenter) << error;
    Screen screen = colourfulScreen();
    const CursorState cursor{25, 80, true};
    presenter->present(screen, cursor, {true, true});
    ScreenPicture expected;
    expected.draw(screen, cursor, {true, true});
    expectShown(windowImage(*presenter), expected);

    // One changed cell, and the blink phase: only their parts of the texture are updated.
    screen[12][40] = {219, 0x4E};
    presenter->present(screen, cursor, {false, true});
    expected.draw(screen, cursor, {false, true});
    expectShown(windowImage(*presenter), expected);
}

TEST_F(DummyVideo, AResizedWindowShowsThePictureInItsNewPlace) {
    auto [presenter, error] = WindowPresenter::open(sdl_, 1000, 600);
    ASSERT_TRUE(presenter) << error;
    const Screen screen = colourfulScreen();
    presenter->present(screen, {}, {true, true});
    sdl_.functions().SetWindowSize(windowOf(*presenter), 640, 720);
    sdl_.functions().PumpEvents();
    presenter->show();
    const WindowImage image = windowImage(*presenter);
    EXPECT_EQ(image.width, 640);
    EXPECT_EQ(image.height, 720);
    ScreenPicture expected;
    expected.draw(screen, {}, {true, true});
    expectShown(image, expected);
}

TEST(WindowPresenter, NoWindowOpensBeforeSdlVideoIsStarted) {
    const SdlLibrary sdl;
    const auto [presenter, error] = WindowPresenter::open(sdl, 640, 480);
    EXPECT_FALSE(presenter);
    EXPECT_EQ(error, "SDL video is not started");
}

} // namespace
} // namespace vorna
