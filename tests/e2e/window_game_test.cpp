#include "console/number_format.h"
#include "game/site/screen_layout.h"
#include "platform/colour_map.h"
#include "platform/window/picture_placement.h"
#include "tests/e2e/game_session.h"
#include "tests/e2e/unattended_run.h"
#include "tests/e2e/x_display.h"
#include "tests/support/game_fixture.h"
#include "tests/support/window_image.h"

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>

namespace vorna::e2e {
namespace {

using testing::PictureMismatch;
using testing::WindowImage;

constexpr std::uint32_t brown = pcPalette[6];

// The screen that the game shows on the scripted device after `keys`, under the frozen time
// of day, waiting for the next key.
Screen scriptedScreen(const std::string& keys) {
    vorna::testing::GameFixture fixture;
    fixture.useShippedData();
    fixture.device.setTimeOfDay({frozenHours, 0, 0, 0});
    fixture.device.type(keys);
    EXPECT_EQ(fixture.run(), std::nullopt) << "the game ended before its keys ran out";
    return fixture.device.lastFrame();
}

// How far an image is from the screen in either blink phase (no cursor shows on these).
PictureMismatch nearestMismatch(const WindowImage& image, const Screen& screen) {
    const PictureMismatch shown = mismatchOf(image, testing::pictureOf(screen, {}, {true, false}));
    if (shown == PictureMismatch{}) {
        return shown;
    }
    return mismatchOf(image, testing::pictureOf(screen, {}, {false, false}));
}

// The real game in a window on an X server of its own, played with real key events, in a game
// folder whose best-game file holds 0.
class WindowGame : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto why = XServer::unavailable()) {
            GTEST_SKIP() << *why;
        }
        if (std::string_view(VORNA_FAKETIME_LIBRARY).empty()) {
            GTEST_SKIP() << "libfaketime is not installed";
        }
        folder_.writeFile("VORNA.TOP", "0\r\n");
        server_.emplace();
        game_.emplace(std::vector<std::string>{VORNA_GAME_BINARY, "--window", "--folder",
                                               folder_.game().string()},
                      "/dev/null",
                      std::map<std::string, std::optional<std::string>>{
                          {"DISPLAY", server_->display()},
                          {"WAYLAND_DISPLAY", std::nullopt},
                          {"SDL_AUDIODRIVER", "dummy"},
                          {"TZ", "UTC"},
                          {"FAKETIME", frozenTime},
                          {"FAKETIME_DONT_FAKE_MONOTONIC", "1"},
                          {"ASAN_OPTIONS", "verify_asan_link_order=0"},
                          {"LD_PRELOAD", VORNA_FAKETIME_LIBRARY}});
        window_ = server_->waitForWindow("vorna", screenTimeout);
        ASSERT_TRUE(window_) << "no window showed: " << game_->finish(0ms).errors;
    }

    // Waits until the window shows `screen`; the last difference where it never does.
    PictureMismatch waitForScreen(const Screen& screen) {
        const auto deadline = std::chrono::steady_clock::now() + screenTimeout;
        PictureMismatch mismatch;
        do {
            image_ = server_->picture(*window_);
            mismatch = nearestMismatch(image_, screen);
            if (mismatch == PictureMismatch{}) {
                break;
            }
            std::this_thread::sleep_for(20ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return mismatch;
    }

    GameFolder folder_;
    std::optional<XServer> server_;
    std::optional<UnattendedProcess> game_;
    std::optional<std::string> window_;
    WindowImage image_;
};

// The bounding box of the brown pixels, in the picture's own pixels.
PixelRect brownBox(const WindowImage& image) {
    int left = image.width;
    int right = -1;
    int top = image.height;
    int bottom = -1;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (image.at(x, y) == brown) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    const PixelRect area = placePicture(image.width, image.height);
    const auto across = [&](int x) { return (x - area.x) * pictureWidthPx / area.width; };
    const auto down = [&](int y) { return (y - area.y) * pictureHeightPx / area.height; };
    return {across(left), down(top), across(right) - across(left) + 1,
            down(bottom) - down(top) + 1};
}

TEST_F(WindowGame, BriefingSiteOneClosingScreenAndTheBestGameWritten) {
    EXPECT_EQ(waitForScreen(scriptedScreen("")), PictureMismatch{});
    EXPECT_EQ(image_.width * 3, image_.height * 4) << "a window opens at 4:3";

    server_->pressKeys(*window_, {"space"});
    EXPECT_EQ(waitForScreen(scriptedScreen(" ")), PictureMismatch{});
    // The site window: brown, 56 cells of 9 pixels across and 13 of 16 down, from cell 13 of
    // row 4.
    const PixelRect box = brownBox(image_);
    EXPECT_NEAR(box.x, (siteWindowLeft - 1) * cellWidthPx, 1);
    EXPECT_NEAR(box.y, (siteWindowTop - 1) * cellHeightPx, 1);
    EXPECT_NEAR(box.width, siteWindowColumns * cellWidthPx, 1);
    EXPECT_NEAR(box.height, siteWindowRows * cellHeightPx, 1);

    server_->pressKeys(*window_, {"Escape"});
    EXPECT_EQ(waitForScreen(scriptedScreen(std::string(" \x1B"))), PictureMismatch{});
    server_->pressKeys(*window_, {"space"});
    const UnattendedResult result = game_->finish(screenTimeout);
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(folder_.readFile("VORNA.TOP"), formatRecord(25000) + "\r\n");
}

TEST_F(WindowGame, ASignalEndsTheGameByThatSignal) {
    ASSERT_EQ(waitForScreen(scriptedScreen("")), PictureMismatch{});
    ::kill(game_->pid(), SIGTERM);
    const UnattendedResult result = game_->finish(screenTimeout);
    EXPECT_EQ(result.signal, SIGTERM) << result.errors;
    EXPECT_EQ(folder_.readFile("VORNA.TOP"), "0\r\n");
}

} // namespace
} // namespace vorna::e2e
