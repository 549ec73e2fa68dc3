#pragma once

#include "console/devices.h"
#include "platform/deadline.h"
#include "platform/idling_clock.h"
#include "platform/sdl_library.h"
#include "platform/window/window_keys.h"
#include "platform/window/window_presenter.h"

#include <chrono>
#include <deque>
#include <memory>
#include <optional>

namespace vorna {

// How the player asked for the window: the full screen from the start, and the scaling.
struct WindowOptions {
    bool fullScreen = false;
    Scaling scaling = Scaling::fit;
};

// The PC's screen and keyboard in a window of its own on SDL's video: the picture of the cells
// with blinking cells and the cursor in their phases, and the keys through WindowKeys. While
// the game waits, the window sleeps in SDL's event wait and wakes only for an event, the end of
// the wait, or the next change of a blink or cursor phase or of the visual bell: with nothing
// blinking and no cursor, events alone wake it, and a phase change costs one wake-up. A
// resized or uncovered window is shown again at once. Once the window is closed (by the
// player, or destroyed by another client on X: found out when it is hidden), nextKey and
// present throw DeviceLost; a
// display that goes away ends the process (see SdlLibrary). While the window is open, a signal
// that ends the process removes the files marked for it.
class Window final : public Display, public Keyboard, public Idler {
public:
    // Starts SDL's video through its owner and opens the window; `clock` times the phases.
    // Throws std::runtime_error when no window opens.
    Window(SdlLibrary& sdl, Clock& clock, const WindowOptions& options = {});
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void present(const Screen& screen, const CursorState& cursor) override;
    std::optional<KeyEvent> nextKey(std::chrono::milliseconds timeout) override;
    // Drops the keys in the queue and those in SDL's events not handled yet.
    void dropTypedAhead() override;

    // Lets `duration` pass with the window kept up to date; keys wait in its queue.
    void idleFor(std::chrono::microseconds duration) override;
    // Shows the picture inverted for a moment: the visual bell.
    void flash();
    // Closes the window and stops SDL's video; further calls do nothing.
    void close();

    // The window's SDL id, which its events carry; for tests.
    std::uint32_t windowId() const;
    bool fullScreen() const;

private:
    using Time = std::chrono::microseconds;

    // Handles events until a key waits (where `untilKey`), the window is closed, or `until`
    // has passed (never, without one).
    void serviceUntil(std::optional<Time> until, bool untilKey);
    void handleWaitingEvents();
    void handle(const SDL_Event& event);
    // Brings what the window shows up to the time: phases, the visual bell, a new size.
    void refresh(Time now);
    std::optional<Time> nextChange(Time now) const;
    void throwIfClosed() const;

    SdlLibrary& sdl_;
    Clock& clock_;
    std::unique_ptr<WindowPresenter> presenter_;
    WindowKeys keys_;
    std::deque<KeyEvent> pending_;
    bool closed_ = false;
    bool showAgain_ = false;

    Screen latest_{};
    CursorState cursor_{};
    bool presented_ = false;
    std::optional<Time> flashEnds_;
};

} // namespace vorna
