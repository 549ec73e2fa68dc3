#pragma once

#include "console/devices.h"
#include "platform/idling_clock.h"
#include "platform/web/web_keys.h"
#include "platform/window/screen_picture.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace vorna {

// The PC's screen and keyboard in a web page: the window's own picture of the cells, with
// blinking cells and the cursor in their phases, drawn into the page's canvas, and the keys
// from the page's keydown events through decodeBrowserKey. While the game waits, the program
// is suspended on the page and wakes only for a key, the end of the wait, or the next change of
// a blink or cursor phase or of the visual bell: with nothing blinking and no cursor, the page
// runs no timer at all.
class WebScreen final : public Display, public Keyboard, public Idler {
public:
    // Listens to the page's keys from now on; `clock` times the phases.
    explicit WebScreen(Clock& clock);
    ~WebScreen() override;
    WebScreen(const WebScreen&) = delete;
    WebScreen& operator=(const WebScreen&) = delete;

    void present(const Screen& screen, const CursorState& cursor) override;
    std::optional<KeyEvent> nextKey(std::chrono::milliseconds timeout) override;
    // Drops the keys in the queue: the page's keydowns all reach it while the program waits.
    void dropTypedAhead() override;

    // Lets `duration` pass with the canvas kept up to date; keys wait in the queue.
    void idleFor(std::chrono::microseconds duration) override;
    // Shows the picture inverted for a moment, as the window does: the visual bell.
    void flash();
    // Tells the page whether the game has ended.
    void showGameOver(bool over);

    // Takes one keydown; true where the page keeps it from the browser.
    bool keyDown(const BrowserKey& press);

private:
    using Time = std::chrono::microseconds;

    // Keeps the canvas up to date until a key waits (where `untilKey`) or `until` has passed
    // (never, without one).
    void serviceUntil(std::optional<Time> until, bool untilKey);
    // Brings the canvas up to the time: phases, the visual bell.
    void refresh(Time now);
    std::optional<Time> nextChange(Time now) const;
    // Copies a part of the picture onto the canvas, inverted during the visual bell.
    void upload(const PixelRect& area);

    Clock& clock_;
    ScreenPicture picture_;
    std::vector<std::uint8_t> rgba_;
    std::deque<KeyEvent> pending_;
    Screen latest_{};
    CursorState cursor_{};
    bool presented_ = false;
    bool typing_ = false;
    std::optional<Time> flashEnds_;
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
