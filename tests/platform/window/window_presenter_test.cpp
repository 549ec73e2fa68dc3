/*
 * Opens real windows on SDL's dummy video driver, presents screens in them and reads the window's
 * pixels back. The expected pixels come from ScreenPicture, drawn apart from the presenter, and
 * mismatchOf() counts the differences, so an empty PictureMismatch means that the window is right.
 * The tests present more than once because later frames redraw only what changed, and a mistake
 * there shows only against the whole picture.
 */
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
            // Codes run 0 to 255 and start again. The attribute steps by 37, which is odd, so 256
            // cells in a row take each of the 256 values once. Cell 7 gets code 7 and attribute
            // 259 % 256 = 3.
            const int index = row * screenColumns + column;
            screen[row][column] = {static_cast<std::uint8_t>(index % 256),
                                   static_cast<std::uint8_t>(index * 37 % 256)};
        }
    }
    return screen;
}

TEST_F(DummyVideo, TheWindowShowsThePictureAtFourThreeOnBlack) {
    // A 4:3 picture 600 pixels high is 800 wide, which leaves 100 black pixels on each side to
    // check.
    auto [presenter, error] = WindowPresenter::open(sdl_, {1000, 600});
    ASSERT_TRUE(presenter) << error;
    Screen screen = colourfulScreen();
    // The cursor counts rows and columns from 1, the screen's indices from 0: this is the last
    // cell, screen[24][79].
    const CursorState cursor{25, 80, true};
    EXPECT_TRUE(presenter->present(screen, cursor, {true, true}));
    ScreenPicture expected = pictureOf(screen, cursor, {true, true});
    EXPECT_EQ(mismatchOf(windowImage(presenter->windowId()), expected), PictureMismatch{});

    // One changed cell, and the blink phase: only their parts of the window are drawn again.
    screen[12][40] = {219, 0x4E};
    EXPECT_TRUE(presenter->present(screen, cursor, {false, true}));
    expected.draw(screen, cursor, {false, true});
    EXPECT_EQ(mismatchOf(windowImage(presenter->windowId()), expected), PictureMismatch{});
    // The result tells whether anything was drawn; the same cells, cursor and phase again must
    // give false.
    EXPECT_FALSE(presenter->present(screen, cursor, {false, true})) << "nothing changed";
}

TEST_F(DummyVideo, AResizedWindowShowsThePictureInItsNewPlaceAndKeepsEveryDot) {
    auto [presenter, error] = WindowPresenter::open(sdl_, {1000, 600});
    ASSERT_TRUE(presenter) << error;
    const Screen screen = colourfulScreen();
    presenter->present(screen, {}, {true, true});
    struct SizeCase {
        int width;
        int height;
        int shownWidth;
        int shownHeight;
    };
    // The window is never smaller than the picture's own 720x400 pixels.
    const SizeCase sizes[] = {{800, 900, 800, 900}, {640, 300, 720, 400}, {700, 1000, 720, 1000}};
    for (const auto& [width, height, shownWidth, shownHeight] : sizes) {
        sdl_.functions().SetWindowSize(windowOf(presenter->windowId()), width, height);
        sdl_.functions().PumpEvents();
        // No present() comes after the resize: show() has to bring back the last frame by itself,
        // at the new size.
        presenter->show();
        const testing::WindowImage image = windowImage(presenter->windowId());
        EXPECT_EQ(image.width, shownWidth);
        EXPECT_EQ(image.height, shownHeight);
        EXPECT_EQ(mismatchOf(image, pictureOf(screen, {}, {true, true})), PictureMismatch{})
            << width << "x" << height;
    }
}

TEST_F(DummyVideo, IntegerScalingShowsWholeFactorsCentredOnBlack) {
    auto [presenter, error] = WindowPresenter::open(sdl_, {1500, 1250, false, Scaling::integer});
    ASSERT_TRUE(presenter) << error;
    Screen screen = colourfulScreen();
    presenter->present(screen, {}, {true, true});
    // A frame after the first draws into the same place.
    screen[24][79] = {205, 0x1E};
    presenter->present(screen, {}, {true, true});
    const testing::WindowImage image = windowImage(presenter->windowId());
    EXPECT_EQ(mismatchOf(image, pictureOf(screen, {}, {true, true}), Scaling::integer),
              PictureMismatch{});
    // 2x3: each dot two pixels wide and three high, the picture 30 pixels from the left.
    EXPECT_EQ(placePicture(image.width, image.height, Scaling::integer),
              (PixelRect{30, 25, 1440, 1200}));
}

TEST_F(DummyVideo, AWindowOpensInTheFullScreenWhenAsked) {
    auto [presenter, error] = WindowPresenter::open(sdl_, {800, 600, true});
    ASSERT_TRUE(presenter) << error;
    EXPECT_TRUE(presenter->fullScreen());
}

TEST_F(DummyVideo, TheInvertedPictureShowsEachColourAsItsOpposite) {
    auto [presenter, error] = WindowPresenter::open(sdl_, {800, 600});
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
        // The mask drops the byte above the 24 colour bits. Taking the opposite a second time
        // gives the first colour back, so the result can be compared with the normal picture.
        pixel = oppositeColour(pixel & 0xFFFFFF);
    }
    // Inverted back, the picture's area shows the picture; the black around it stays black.
    const PictureMismatch mismatch = mismatchOf(undone, normal);
    EXPECT_EQ(mismatch.wrong, 0);
    EXPECT_EQ(mismatch.notPcColour, 0);
    // The loop above inverts any black around the picture as well, so this count is taken from the
    // image as it was read.
    EXPECT_EQ(mismatchOf(inverted, normal).outsideNotBlack, 0);
    // No present() follows, so setInverted() itself must redraw the window.
    presenter->setInverted(false);
    EXPECT_EQ(mismatchOf(windowImage(presenter->windowId()), normal), PictureMismatch{});
}

// A plain TEST without the fixture, because the fixture would start SDL video. The failure comes
// back as an empty presenter with a text, not as an exception.
TEST(WindowPresenter, NoWindowOpensBeforeSdlVideoIsStarted) {
    const SdlLibrary sdl;
    const auto [presenter, error] = WindowPresenter::open(sdl, {640, 480});
    EXPECT_FALSE(presenter);
    EXPECT_EQ(error, "SDL video is not started");
}

} // namespace
} // namespace vorna
