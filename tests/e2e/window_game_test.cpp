#include "console/number_format.h"
#include "game/site/screen_layout.h"
#include "platform/colour_map.h"
#include "platform/window/picture_placement.h"
#include "tests/e2e/game_session.h"
#include "tests/e2e/window_game.h"

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace vorna::e2e {
namespace {

using testing::PictureMismatch;
using testing::WindowImage;

constexpr std::uint32_t brown = pcPalette[6];

// How a game's X server is, and how the game is started there.
struct Setting {
    bool windowManager = false; // openbox, or none
    std::vector<std::string> options;
    int screenWidthPx = XServer::screenWidthPx;
    int screenHeightPx = XServer::screenHeightPx;
    bool sharedMemory = true;
};

// The real game in a window on an X server of its own, played with real key events, in a game
// folder whose best-game file holds 0.
class WindowGame : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto why = WindowGameRun::unavailable()) {
            GTEST_SKIP() << *why;
        }
        folder_.writeFile("VORNA.TOP", "0\r\n");
        startGame();
    }

    // A game on a server of its own, shown in its window.
    void startGame(const Setting& setting = Setting()) {
        game_.reset();
        server_.emplace(setting.screenWidthPx, setting.screenHeightPx, setting.sharedMemory);
        if (setting.windowManager) {
            server_->startWindowManager();
        }
        game_.emplace(*server_, VORNA_GAME_BINARY, folder_.game(), WindowGameRun::TimeOfDay::frozen,
                      setting.options);
        ASSERT_TRUE(game_->waitForWindow(screenTimeout))
            << "no window showed: " << game_->process().finish(0ms).errors;
    }

    PictureMismatch waitForScreen(const std::string& keys) {
        return game_->waitForScreen(scriptedScreen(keys), screenTimeout);
    }

    GameFolder folder_;
    std::optional<XServer> server_;
    std::optional<WindowGameRun> game_;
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
    EXPECT_EQ(waitForScreen(""), PictureMismatch{});
    EXPECT_EQ(game_->image().width * 3, game_->image().height * 4) << "a window opens at 4:3";

    game_->pressKeys({"space"});
    EXPECT_EQ(waitForScreen(" "), PictureMismatch{});
    // The site window: brown, 56 cells of 9 pixels across and 13 of 16 down, from cell 13 of
    // row 4.
    const PixelRect box = brownBox(game_->image());
    EXPECT_NEAR(box.x, (siteWindowLeft - 1) * cellWidthPx, 1);
    EXPECT_NEAR(box.y, (siteWindowTop - 1) * cellHeightPx, 1);
    EXPECT_NEAR(box.width, siteWindowColumns * cellWidthPx, 1);
    EXPECT_NEAR(box.height, siteWindowRows * cellHeightPx, 1);

    game_->pressKeys({"Escape"});
    EXPECT_EQ(waitForScreen(" \x1B"), PictureMismatch{});
    game_->pressKeys({"space"});
    const UnattendedResult result = game_->process().finish(screenTimeout);
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(folder_.readFile("VORNA.TOP"), formatRecord(25000) + "\r\n");
}

// The briefing (its frame, its title) and the first site (the shades of the ground, the plan's
// blocks) in the window at its opening size, every cell dot by dot against the VGA's own font
// file.
TEST_F(WindowGame, TheBriefingAndTheSiteShowTheVgaFontsOwnDots) {
    const auto font = testing::readVgaFontFile();
    if (!font) {
        GTEST_SKIP() << testing::vgaFontFile << " cannot be read (package console-data)";
    }
    for (const std::string keys : {"", " "}) {
        const Screen screen = scriptedScreen(keys);
        ASSERT_EQ(waitForScreen(keys), PictureMismatch{});
        const WindowImage& image = game_->image();
        const auto wrong =
            testing::cellsNotInFont(image, placePicture(image.width, image.height), screen, *font);
        EXPECT_TRUE(wrong.empty()) << wrong.size() << " cells differ, first at " << wrong.front();
        game_->pressKeys({"space"});
    }
}

// 200 moves that are refused at the start, each with its tone, then Esc: the type-ahead queue
// holds only 15 keys while the tones play, so the game is soon still for an Esc, where all 200
// tones would have taken 22 seconds.
TEST_F(WindowGame, RefusedKeysTypedAheadHoldUpTheGameOnlyForAQueueOfTones) {
    game_->pressKeys({"space"});
    ASSERT_EQ(waitForScreen(" "), PictureMismatch{});
    std::vector<std::string> keys(200, "Left");
    keys.push_back("Escape");
    game_->pressKeys(keys);
    // The keys come one by one over some seconds; after them, a queue of 113 ms tones at most.
    std::this_thread::sleep_for(2500ms);
    const Screen closing = scriptedScreen(" \x1B");
    // The Esc typed with them is lost unless it found a free place in the queue.
    if (game_->waitForScreen(closing, 0ms) != PictureMismatch{}) {
        game_->pressKeys({"Escape"});
    }
    EXPECT_EQ(game_->waitForScreen(closing, 2s), PictureMismatch{});
    game_->pressKeys({"space"});
    EXPECT_EQ(game_->process().finish(screenTimeout).status, 0);
}

// The window destroyed by another client (under openbox or no window manager), the game's
// connection killed, the X server gone: the game ends at once with its own message and status 1,
// the best-game file as it was.
TEST_F(WindowGame, LosingTheWindowOrTheDisplayEndsTheGameWithItsOwnMessage) {
    if (const auto why = XServer::windowManagerUnavailable()) {
        GTEST_SKIP() << *why;
    }
    struct LossCase {
        const char* how;
        bool windowManager;
        void (*lose)(XServer&, const std::string& window);
        const char* message;
    };
    const auto destroy = [](XServer& server, const std::string& window) {
        server.destroyWindow(window);
    };
    const LossCase cases[] = {
        {"windowclose", false, destroy, "vorna: the window was closed\n"},
        {"windowclose under openbox", true, destroy, "vorna: the window was closed\n"},
        {"windowkill", false,
         [](XServer& server, const std::string& window) { server.killClient(window); },
         "vorna: the display has gone away\n"},
        {"server stopped", false, [](XServer& server, const std::string&) { server.stop(); },
         "vorna: the display has gone away\n"},
    };
    for (const auto& [how, windowManager, lose, message] : cases) {
        Setting setting;
        setting.windowManager = windowManager;
        startGame(setting);
        ASSERT_EQ(waitForScreen(""), PictureMismatch{}) << how;
        game_->pressKeys({"space"});
        ASSERT_EQ(waitForScreen(" "), PictureMismatch{}) << how;
        lose(*server_, *game_->window());
        const UnattendedResult result = game_->process().finish(screenTimeout);
        EXPECT_EQ(result.status, 1) << how << ": " << result.errors;
        EXPECT_EQ(result.errors, message) << how;
        EXPECT_EQ(folder_.readFile("VORNA.TOP"), "0\r\n") << how;
    }
}

// The window opens at 4:3 in proportion to the screen, with openbox or none.
TEST_F(WindowGame, TheWindowOpensAtFourThreeNearNineTenthsOfTheScreen) {
    if (const auto why = XServer::windowManagerUnavailable()) {
        GTEST_SKIP() << *why;
    }
    struct OpeningCase {
        int screenWidth;
        int screenHeight;
        bool windowManager;
        int width;
        int height;
    };
    const OpeningCase cases[] = {
        {1024, 768, false, 960, 720},
        {1920, 1080, false, 1280, 960},
        {1920, 1080, true, 1280, 960},
        {3840, 2160, false, 2560, 1920},
    };
    for (const auto& [screenWidth, screenHeight, windowManager, width, height] : cases) {
        Setting setting;
        setting.windowManager = windowManager;
        setting.screenWidthPx = screenWidth;
        setting.screenHeightPx = screenHeight;
        startGame(setting);
        const PixelRect place = server_->geometry(*game_->window());
        EXPECT_EQ(place.width, width) << screenWidth << "x" << screenHeight << windowManager;
        EXPECT_EQ(place.height, height) << screenWidth << "x" << screenHeight << windowManager;
    }
}

// Whether the window comes to the size, within the time a screen may take.
bool comesToSize(XServer& server, const std::string& window, int widthPx, int heightPx) {
    const auto deadline = std::chrono::steady_clock::now() + screenTimeout;
    for (;;) {
        const PixelRect place = server.geometry(window);
        if (place.width == widthPx && place.height == heightPx) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ADD_FAILURE() << "the window is " << place.width << "x" << place.height << " at "
                          << place.x << ", " << place.y;
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
}

// The full screen, from --fullscreen or F11, and back with Alt+Enter or F11, with openbox or
// with no window manager (where the window takes the screen's place itself): the whole picture
// at 4:3, centred on black, then the window at its own size again.
TEST_F(WindowGame, TheFullScreenShowsTheWholePictureAndTheWindowComesBack) {
    if (const auto why = XServer::windowManagerUnavailable()) {
        GTEST_SKIP() << *why;
    }
    const PixelRect window = openingWindowSize(XServer::screenWidthPx, XServer::screenHeightPx);
    for (const bool windowManager : {false, true}) {
        for (const bool fullScreenFirst : {false, true}) {
            const std::string how = std::string(windowManager ? "openbox" : "no window manager") +
                                    (fullScreenFirst ? ", --fullscreen" : ", F11 first");
            Setting setting;
            setting.windowManager = windowManager;
            if (fullScreenFirst) {
                setting.options = {"--fullscreen"};
            }
            startGame(setting);
            bool full = fullScreenFirst;
            for (const char* toggle : {"", "F11", "alt+Return", "F11"}) {
                if (*toggle != '\0') {
                    game_->pressKeys({toggle});
                    full = !full;
                }
                const int width = full ? XServer::screenWidthPx : window.width;
                const int height = full ? XServer::screenHeightPx : window.height;
                ASSERT_TRUE(comesToSize(*server_, *game_->window(), width, height))
                    << how << ", after " << toggle;
                // Centred on black, at 4:3: waitForScreen places the picture so.
                EXPECT_EQ(waitForScreen(""), PictureMismatch{}) << how << ", after " << toggle;
                EXPECT_EQ(game_->image().width, width) << how << ", after " << toggle;
            }
        }
    }
}

// A display without shared memory for images (MIT-SHM), as a remote one: the frames go through
// the connection alone, the screens as they are; at every size, the whole screen in the full
// screen too.
TEST_F(WindowGame, WithoutSharedMemoryTheScreensShowAsWell) {
    Setting setting;
    setting.sharedMemory = false;
    startGame(setting);
    ASSERT_EQ(waitForScreen(""), PictureMismatch{});
    game_->pressKeys({"space"});
    EXPECT_EQ(waitForScreen(" "), PictureMismatch{});
    game_->pressKeys({"F11"});
    ASSERT_TRUE(
        comesToSize(*server_, *game_->window(), XServer::screenWidthPx, XServer::screenHeightPx));
    EXPECT_EQ(waitForScreen(" "), PictureMismatch{});
}

TEST_F(WindowGame, ASignalEndsTheGameByThatSignal) {
    ASSERT_EQ(waitForScreen(""), PictureMismatch{});
    ::kill(game_->process().pid(), SIGTERM);
    const UnattendedResult result = game_->process().finish(screenTimeout);
    EXPECT_EQ(result.signal, SIGTERM) << result.errors;
    EXPECT_EQ(folder_.readFile("VORNA.TOP"), "0\r\n");
}

// A whole game in a window ends with status 0 and says nothing, also in the sanitizer build,
// whose leak check runs at its end (under the real time of day: see WindowGameRun).
TEST(WindowGameToTheEnd, BriefingExpeditionAndClosingScreenEndWithStatusZero) {
    if (const auto why = WindowGameRun::unavailable()) {
        GTEST_SKIP() << *why;
    }
    GameFolder folder;
    XServer server;
    WindowGameRun game(server, VORNA_GAME_BINARY, folder.game(), WindowGameRun::TimeOfDay::real);
    ASSERT_TRUE(game.waitForWindow(screenTimeout)) << game.process().finish(0ms).errors;
    // Keys wait for the game in the window's queue: the briefing, Esc at the site, the tally.
    game.pressKeys({"space", "Escape", "space"});
    const UnattendedResult result = game.process().finish(screenTimeout);
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.errors, "");
}

} // namespace
} // namespace vorna::e2e
