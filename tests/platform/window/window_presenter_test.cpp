#include "platform/colour_map.h"
#include "platform/window/window_presenter.h"
#include "tests/platform/window/dummy_video.h"

#include <gtest/gtest.h>

namespace vorna {
namespace {

using testing::DummyVideo;
using testing::PictureMismatch;
using testing::pictureOf;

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

TEST_F(DummyVideo, TheWindowShowsThePictureAtFourThreeOnBlack) {
    auto [presenter, error] = WindowPresenter::open(sdl_, 1000, 600);
    ASSERT_TRUE(presenter) << error;
    Screen screen = colourfulScreen();
    const CursorState cursor{25, 80, true};
    EXPECT_TRUE(presenter->present(screen, cursor, {true, true}));
    ScreenPicture expected = pictureOf(screen, cursor, {true, true});
    EXPECT_EQ(mismatchOf(windowImage(presenter->windowId()), expected), PictureMismatch{});

    // One changed cell, and the blink phase: only their parts of the texture are updated.
    screen[12][40] = {219, 0x4E};
    EXPECT_TRUE(presenter->present(screen, cursor, {false, true}));
    expected.draw(screen, cursor, {false, true});
    EXPECT_EQ(mismatchOf(windowImage(presenter->windowId()), expected), PictureMismatch{});
    EXPECT_FALSE(presenter->present(screen, cursor, {false, true})) << "nothing changed";
}

TEST_F(DummyVideo, AResizedWindowShowsThePictureInItsNewPlace) {
    auto [presenter, error] = WindowPresenter::open(sdl_, 1000, 600);
    ASSERT_TRUE(presenter) << error;
    const Screen screen = colourfulScreen();
    presenter->present(screen, {}, {true, true});
    sdl_.functions().SetWindowSize(windowOf(presenter->windowId()), 640, 720);
    sdl_.functions().PumpEvents();
    presenter->show();
    const testing::WindowImage image = windowImage(presenter->windowId());
    EXPECT_EQ(image.width, 640);
    EXPECT_EQ(image.height, 720);
    EXPECT_EQ(mismatchOf(image, pictureOf(screen, {}, {true, true})), PictureMismatch{});
}

TEST_F(DummyVideo, TheInvertedPictureShowsEachColourAsItsOpposite) {
    auto [presenter, error] = WindowPresenter::open(sdl_, 800, 600);
    ASSERT_TRUE(presenter) << error;
    Screen screen = colourfulScreen();
    presenter->present(screen, {}, {true, true});
    presenter->setInverted(true);
    // A change while inverted is drawn inverted too.
    screen[3][3] = {'A', 0x6E};
    presenter->present(screen, {}, {true, true});
    ScreenPicture normal = pictureOf(screen, {}, {true, true});
    const testing::WindowImage inverted = windowImage(presenter->windowId());
    testing::WindowImage undone = inverted;
    for (std::uint32_t& pixel : undone.pixels) {
        pixel = oppositeColour(pixel & 0xFFFFFF);
    }
    // Inverted back, the picture's area shows the picture; the black around it stays black.
    const PictureMismatch mismatch = mismatchOf(undone, normal);
    EXPECT_EQ(mismatch.wrong, 0);
    EXPECT_EQ(mismatch.notPcColour, 0);
    EXPECT_EQ(mismatchOf(inverted, normal).outsideNotBlack, 0);
    presenter->setInverted(false);
    EXPECT_EQ(mismatchOf(windowImage(presenter->windowId()), normal), PictureMismatch{});
}

TEST(WindowPresenter, OppositeColoursPairTheSixteen) {
    const std::pair<std::uint32_t, std::uint32_t> pairs[] = {
        {0x000000, 0xFFFFFF}, {0x0000AA, 0xFFFF55}, {0xAA5500, 0x5555FF},
        {0xAAAAAA, 0x555555}, {0x00AA00, 0xFF55FF}, {0xAA0000, 0x55FFFF},
    };
    for (const auto& [colour, opposite] : pairs) {
        EXPECT_EQ(oppositeColour(colour), opposite) << std::hex << colour;
        EXPECT_EQ(oppositeColour(opposite), colour) << std::hex << opposite;
    }
}

TEST(WindowPresenter, NoWindowOpensBeforeSdlVideoIsStarted) {
    const SdlLibrary sdl;
    const auto [presenter, error] = WindowPresenter::open(sdl, 640, 480);
    EXPECT_FALSE(presenter);
    EXPECT_EQ(error, "SDL video is not started");
}

} // namespace
} // namespace vorna
