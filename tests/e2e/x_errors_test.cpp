// SDL wakes its own wait for events by sending an event to the game's window over a second
// display connection; when the window closes at once after a key, the server can handle that
// event after the window has gone, and the error reached Xlib's default handler as SDL closed
// the connection: the game ended with status 1 after a game that ended well. That one error is
// ignored while SDL's video is in use; every other still ends the process as before.

#include "platform/sdl_library.h"
#include "tests/e2e/x_display.h"

#include <cstdlib>
#include <gtest/gtest.h>

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>

namespace vorna::e2e {
namespace {

// No window has this number on a fresh server.
constexpr ::Window missingWindow = 0x3fffffff;

void sendToMissingWindow(::Display* display) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = missingWindow;
    event.xclient.format = 32;
    XSendEvent(display, missingWindow, False, NoEventMask, &event);
    XSync(display, False);
}

class XErrors : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto why = XServer::unavailable()) {
            GTEST_SKIP() << *why;
        }
        server_.emplace();
        ::setenv("DISPLAY", server_->display().c_str(), 1);
    }
    void TearDown() override { ::unsetenv("DISPLAY"); }

    std::optional<XServer> server_;
};

TEST_F(XErrors, AnEventSentToAWindowThatHasGoneEndsNothingWhileAndAfterTheVideoRuns) {
    EXPECT_EXIT(
        {
            SdlLibrary sdl;
            if (!sdl.start(SdlLibrary::Subsystem::video)) {
                std::_Exit(3);
            }
            ::Display* const display = XOpenDisplay(nullptr);
            sendToMissingWindow(display);
            // Closing the video puts back the handler it found, which must be the filter.
            sdl.stop(SdlLibrary::Subsystem::video);
            sendToMissingWindow(display);
            XCloseDisplay(display);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(XErrors, AnyOtherErrorStillEndsTheProcessWithXlibsReport) {
    EXPECT_EXIT(
        {
            SdlLibrary sdl;
            if (!sdl.start(SdlLibrary::Subsystem::video)) {
                std::_Exit(3);
            }
            ::Display* const display = XOpenDisplay(nullptr);
            XMapWindow(display, missingWindow);
            XSync(display, False);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(1), "BadWindow");
}

} // namespace
} // namespace vorna::e2e
