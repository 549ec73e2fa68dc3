/*
 * Drives the window device on SDL's dummy driver and checks what it shows and which keys it hands
 * out. The tests push SDL events and call nextKey, which takes those events, redraws what has
 * changed and returns a key or nothing; the window's image is then compared with a picture made by
 * pictureOf. The fixture's clock moves only when a test sets it, while the sleeps and the typing
 * thread run in real time. The last test checks deadlineAfter by itself, without a window.
 */
#include "platform/colour_map.h"
#include "platform/deadline.h"
#include "platform/window/window.h"
#include "tests/platform/window/dummy_video.h"
#include "tests/support/virtual_clock.h"

#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <thread>

namespace vorna {
namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using testing::PictureMismatch;
using testing::pictureOf;

using testing::VirtualClock;

// The blink bit 0x80, background 6 (brown) and foreground 14 (yellow): 0x80 + 0x60 + 0x0E.
constexpr std::uint8_t blinkingYellowOnBrown = 0xEE;

// The window device on the dummy driver, started and stopped through its own SDL owner; the
// fixture's owner stays idle.
class WindowDevice : public testing::DummyVideo {
protected:
    // The base sets up first and is torn down last, because the window is built on what it
    // provides.
    void SetUp() override {
        DummyVideo::SetUp();
        window_.emplace(sdl_, clock_);
    }
    void TearDown() override {
        window_.reset();
        DummyVideo::TearDown();
    }

    testing::WindowImage shown() const { return windowImage(window_->windowId()); }
    // PushEvent returns 1 only when the event was queued. A failed ASSERT leaves just this helper;
    // the test that called it goes on.
    void push(SDL_Event event) {
        event.window.windowID = window_->windowId();
        ASSERT_EQ(sdl_.functions().PushEvent(&event), 1);
    }
    // Sends the press alone. For a printable key SDL reports the press and the text separately, so
    // the tests follow pushKey with pushText; keys such as Escape or the arrows have no text.
    void pushKey(SDL_Keycode key, Uint16 modifiers = KMOD_NONE) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = key;
        event.key.keysym.mod = modifiers;
        event.key.windowID = window_->windowId();
        ASSERT_EQ(sdl_.functions().PushEvent(&event), 1);
    }
    void pushText(const char* text) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        // The event starts zeroed and one byte is held back, so the text stays ended by a NUL even
        // when it is cut short.
        std::strncpy(event.text.text, text, sizeof event.text.text - 1);
        event.text.windowID = window_->windowId();
        ASSERT_EQ(sdl_.functions().PushEvent(&event), 1);
    }
    void pushWindowEvent(SDL_WindowEventID what) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = what;
        push(event);
    }

    VirtualClock clock_;
    // Optional so that SetUp can build it late, TearDown can end it before the base, and a test
    // can replace a window that has been closed.
    std::optional<Window> window_;
};

// Letters in rows 4 to 15, columns 12 to 69, in white on blue; the first of them, at row 4, column
// 12, is 'A' + 16 = 'Q'.
Screen briefingLike() {
    Screen screen{};
    for (int row = 4; row < 16; ++row) {
        for (int column = 12; column < 70; ++column) {
            screen[row][column] = {static_cast<std::uint8_t>('A' + (row + column) % 26), 0x1F};
        }
    }
    // A horizontal line character beside a letter: the line runs on into the ninth column of its
    // cell, where a letter leaves background.
    screen[0][0] = {196, 0x07};
    screen[0][1] = {'A', 0x07};
    return screen;
}

TEST_F(WindowDevice, ShowsTheCellsInTheFontAndPaletteAtFourThree) {
    const Screen screen = briefingLike();
    window_->present(screen, {});
    EXPECT_EQ(mismatchOf(shown(), pictureOf(screen)), PictureMismatch{});
    // A window opens at 4:3, the picture filling it.
    const testing::WindowImage image = shown();
    // Multiplied out to stay in whole numbers: 960 by 720 would give 2880 on both sides.
    EXPECT_EQ(image.width * 3, image.height * 4);
}

TEST_F(WindowDevice, ADoubleLineCornerShowsItsTwoStrokesDotByDot) {
    Screen screen{};
    screen[2][3] = {201, 0x1F}; // white on blue
    // At the picture's own size one dot is one window pixel, so the dots can be compared without
    // any scaling.
    sdl_.functions().SetWindowSize(windowOf(window_->windowId()), pictureWidthPx, pictureHeightPx);
    window_->present(screen, {});
    EXPECT_EQ(window_->nextKey(0ms), std::nullopt);
    // The VGA's corner, its ninth column repeating the eighth so that the line runs on.
    const char* const dots[cellHeightPx] = {
        ".........", ".........", ".........", ".........", ".........", "..#######",
        "..##.....", "..##.####", "..##.##..", "..##.##..", "..##.##..", "..##.##..",
        "..##.##..", "..##.##..", "..##.##..", "..##.##..",
    };
    const testing::WindowImage image = shown();
    ASSERT_EQ(image.width, pictureWidthPx);
    for (int y = 0; y < cellHeightPx; ++y) {
        for (int x = 0; x < cellWidthPx; ++x) {
            // Colours 0x1F split into foreground 15 for a set dot and background 1 for the rest.
            const std::uint32_t expected = dots[y][x] == '#' ? pcPalette[15] : pcPalette[1];
            EXPECT_EQ(image.at(3 * cellWidthPx + x, 2 * cellHeightPx + y), expected)
                << "dot " << x << ", " << y;
        }
    }
}

TEST_F(WindowDevice, BlinkingCellsAndTheCursorFollowTheirPhasesWhileTheGameWaits) {
    Screen screen = briefingLike();
    screen[9][40] = {'+', blinkingYellowOnBrown};
    const CursorState cursor{20, 5, true};
    window_->present(screen, cursor);
    struct Phase {
        microseconds at;
        BlinkPhase phase;
    };
    // The first flag turns over every 250 ms and the second every 125 ms. At 1130 ms four whole
    // 250 ms spans have passed, an even number, so the first is true; nine spans of 125 ms make
    // the second false.
    const Phase phases[] = {
        {100ms, {true, true}},   {125ms, {true, false}}, {250ms, {false, true}},
        {375ms, {false, false}}, {500ms, {true, true}},  {1'130ms, {true, false}},
    };
    for (const auto& [at, phase] : phases) {
        clock_.set(at);
        // No new frame is presented in the loop: the waiting call itself has to redraw the cells
        // whose phase has changed.
        EXPECT_EQ(window_->nextKey(0ms), std::nullopt);
        EXPECT_EQ(mismatchOf(shown(), pictureOf(screen, cursor, phase)), PictureMismatch{})
            << at.count() << " us";
    }
}

TEST_F(WindowDevice, KeysArriveInTheOrderTypedAndTheWindowSwitchesToTheFullScreen) {
    window_->present(briefingLike(), {});
    pushKey(SDLK_s);
    pushText("s");
    pushKey(SDLK_UP);
    pushKey(SDLK_F11);
    pushKey(SDLK_ESCAPE);
    EXPECT_EQ(window_->nextKey(0ms), KeyEvent::character('s'));
    // F11 was pushed after the arrow key, yet it has already worked here: the first nextKey takes
    // all the waiting events and keeps the later keys in order for the next calls.
    EXPECT_TRUE(window_->fullScreen());
    EXPECT_EQ(window_->nextKey(0ms), KeyEvent::extended(ScanCode::up));
    EXPECT_EQ(window_->nextKey(0ms), KeyEvent::control(ControlCode::escape));
    EXPECT_EQ(window_->nextKey(0ms), std::nullopt);
    pushKey(SDLK_RETURN, KMOD_LALT);
    // Alt with Enter is used up by the switch back and must not reach the game as an Enter.
    EXPECT_EQ(window_->nextKey(0ms), std::nullopt);
    EXPECT_FALSE(window_->fullScreen());
}

TEST_F(WindowDevice, KeysTypedDuringASleepWaitForTheGame) {
    // Wraps the virtual clock so that a sleep serves the window, which moves the keys typed
    // meanwhile into the window's queue.
    IdlingClock clock(*window_, clock_);
    window_->present(briefingLike(), {});
    pushKey(SDLK_p);
    pushText("p");
    // The sleep runs to its end on the real clock; the virtual one stands still.
    clock.sleepFor(20ms);
    EXPECT_EQ(window_->nextKey(0ms), KeyEvent::character('p'));
}

TEST_F(WindowDevice, DroppingTheTypedAheadKeysTakesThoseStillInSdlsEventsToo) {
    IdlingClock clock(*window_, clock_);
    window_->present(briefingLike(), {});
    pushKey(SDLK_a);
    pushText("a");
    clock.sleepFor(1ms); // the first key in the window's queue
    pushKey(SDLK_b);
    pushText("b"); // the second still among SDL's events
    window_->dropTypedAhead();
    EXPECT_EQ(window_->nextKey(0ms), std::nullopt);
    // The drop applies to what was typed before it; a key typed afterwards arrives as usual.
    pushKey(SDLK_c);
    pushText("c");
    EXPECT_EQ(window_->nextKey(0ms), KeyEvent::character('c'));
}

TEST_F(WindowDevice, AResizedWindowIsShownAgainWithoutANewFrame) {
    const Screen screen = briefingLike();
    window_->present(screen, {});
    // Taller than 4:3, unlike the window as it opened. The device has to redraw from the screen it
    // kept, since present is not called again.
    sdl_.functions().SetWindowSize(windowOf(window_->windowId()), 750, 900);
    EXPECT_EQ(window_->nextKey(0ms), std::nullopt);
    const testing::WindowImage image = shown();
    EXPECT_EQ(image.width, 750);
    EXPECT_EQ(mismatchOf(image, pictureOf(screen)), PictureMismatch{});
}

// The picture's area shows every colour of the picture as its opposite.
bool showsInverted(testing::WindowImage image, const ScreenPicture& picture) {
    // Inverting the image, a copy, turns a correctly inverted picture back into the plain one, so
    // the usual comparison serves. The mask drops the top byte, which carries no colour.
    for (std::uint32_t& pixel : image.pixels) {
        pixel = oppositeColour(pixel & 0xFFFFFF);
    }
    return mismatchOf(image, picture).wrong == 0;
}

TEST_F(WindowDevice, TheVisualBellInvertsThePictureForAMoment) {
    const Screen screen = briefingLike();
    window_->present(screen, {});
    // The inversion shows at once, without a call of nextKey; taking it back needs one, after 100
    // ms have passed.
    window_->flash();
    EXPECT_TRUE(showsInverted(shown(), pictureOf(screen)));
    clock_.set(99ms);
    window_->nextKey(0ms);
    EXPECT_TRUE(showsInverted(shown(), pictureOf(screen)));
    clock_.set(100ms);
    window_->nextKey(0ms);
    EXPECT_EQ(mismatchOf(shown(), pictureOf(screen)), PictureMismatch{});
}

TEST_F(WindowDevice, ClosingTheWindowLosesTheDevice) {
    for (const bool quit : {false, true}) {
        // A lost window stays lost, so each round starts with a new one.
        window_.emplace(sdl_, clock_);
        window_->present(briefingLike(), {});
        pushKey(SDLK_SPACE);
        pushText(" ");
        if (quit) {
            SDL_Event event{};
            event.type = SDL_QUIT;
            push(event);
        } else {
            pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
        }
        // Keys typed before the close are dropped with it.
        EXPECT_THROW(window_->nextKey(1h), DeviceLost) << quit;
        EXPECT_THROW(window_->present(briefingLike(), {}), DeviceLost) << quit;
        EXPECT_THROW(window_->nextKey(0ms), DeviceLost) << quit;
    }
}

TEST_F(WindowDevice, AnEndlessWaitEndsAtAKeyWithoutOverflowing) {
    window_->present(briefingLike(), {});
    // The key has to come from a second thread, since this one is held inside nextKey; SDL allows
    // PushEvent from other threads.
    std::thread typist([this] {
        std::this_thread::sleep_for(20ms);
        pushKey(SDLK_ESCAPE);
    });
    const auto key = window_->nextKey(milliseconds::max());
    // Joined before anything is checked, since destroying a thread that is still joinable ends the
    // program.
    typist.join();
    EXPECT_EQ(key, KeyEvent::control(ControlCode::escape));
    // A bounded wait with nothing typed ends empty, also on a clock that stands still.
    EXPECT_EQ(window_->nextKey(30ms), std::nullopt);
}

TEST(WindowDeadline, ATimeOutTooLongToCountNeverEnds) {
    struct DeadlineCase {
        microseconds now;
        milliseconds timeout;
        std::optional<microseconds> deadline;
    };
    constexpr auto never = std::nullopt;
    // A negative time-out counts as zero, so the deadline is now. The largest milliseconds, and
    // even half of them, do not fit when counted in microseconds. In the last two cases a sum that
    // lands exactly on the largest value counts as never, while one 1001 us below it is still a
    // deadline.
    const DeadlineCase cases[] = {
        {0us, 0ms, 0us},
        {5us, 100ms, 100'005us},
        {1'000us, -10ms, 1'000us},
        {0us, 1h, microseconds{3'600'000'000}},
        {0us, milliseconds::max(), never},
        {123'456us, milliseconds::max() / 2, never},
        {microseconds::max() - 1'000us, 1ms, never},
        {microseconds::max() - 2'001us, 1ms, microseconds::max() - 1'001us},
    };
    for (const auto& [now, timeout, deadline] : cases) {
        EXPECT_EQ(deadlineAfter(now, timeout), deadline) << now.count() << " " << timeout.count();
    }
}

} // namespace
} // namespace vorna
