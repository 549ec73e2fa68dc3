#pragma once

#include "console/devices.h"
#include "platform/web/web_keys.h"
#include "platform/window/picture_device.h"
#include "platform/window/screen_picture.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace vorna {

// The picture device's picture drawn into the page's canvas.
class CanvasView final : public PictureView {
public:
    CanvasView();

    bool present(const Screen& screen, const CursorState& cursor, BlinkPhase phase) override;
    void show() override;
    void setInverted(bool inverted) override;

private:
    // Copies a part of the picture onto the canvas, inverted during the visual bell.
    void upload(const PixelRect& area);

    ScreenPicture picture_;
    std::vector<std::uint8_t> rgba_;
    bool inverted_ = false;
};

// The PC's screen and keyboard in a web page: the picture device's picture in the page's
// canvas, the keys from the page's keydown events through decodeBrowserKey. While the game
// waits, the program is suspended on the page (its event pump) until a key, the end of the
// wait, or the next change of a phase or of the visual bell: with nothing blinking and no
// cursor, the page runs no timer at all.
class WebScreen final : public PictureDevice {
public:
    // Listens to the page's keys from now on; `clock` times the phases.
    explicit WebScreen(Clock& clock);
    ~WebScreen() override;

    // Also tells the page whether a line is being typed.
    void present(const Screen& screen, const CursorState& cursor) override;
    // Tells the page whether the game has ended.
    void showGameOver(bool over);

    // Takes one keydown; true where the page keeps it from the browser.
    bool keyDown(const BrowserKey& press);

private:
    // The page's keys come through keyDown while the program waits.
    void takeWaitingEvents() override {}
    bool waitForEvent(std::optional<std::chrono::milliseconds> wait) override;

    CanvasView canvas_;
    bool typing_ = false;
};

// The page's clocks: its monotonic time (performance.now) and the local time of day; a sleep
// suspends the program on the page, whose keys still wait in their queue.
class PageClock final : public Clock {
public:
    TimeOfDay timeOfDay() override;
    std::chrono::microseconds now() override;
    void sleepFor(std::chrono::microseconds duration) override;
};

} // namespace vorna
