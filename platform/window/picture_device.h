#pragma once

#include "console/devices.h"
#include "platform/idling_clock.h"
#include "platform/window/screen_picture.h"

#include <chrono>
#include <deque>
#include <optional>

namespace vorna {

// Where a picture device shows the picture of the cells: a window, a page's canvas.
class PictureView {
public:
    virtual ~PictureView() = default;

    // Brings the picture up to the cells in `phase` and shows what changed; returns whether
    // anything did.
    virtual bool present(const Screen& screen, const CursorState& cursor, BlinkPhase phase) = 0;
    // Shows the whole picture again as it stands.
    virtual void show() = 0;
    // Shows every colour as its opposite among the sixteen, the visual bell, or as it is again.
    virtual void setInverted(bool inverted) = 0;
};

// The wait from `now` until `until` in whole milliseconds, rounded up so that it never ends
// before `until` (a timer may drop the fraction of a millisecond); std::nullopt, without
// `until`, waits for an event alone.
std::optional<std::chrono::milliseconds> waitBefore(std::chrono::microseconds now,
                                                    std::optional<std::chrono::microseconds> until);

// The PC's screen and keyboard as a picture of the cells: what the window and the page share.
// It keeps the latest cells and shows them with blinking cells and the cursor in their phases,
// the visual bell for a moment, and the keys in the order typed. While the game waits it sleeps
// in the back end's event wait and wakes only for an event, the end of the wait, or the next
// change of a blink or cursor phase or of the visual bell: with nothing blinking and no cursor,
// events alone wake it, and a phase change costs one wake-up. A back end is the event pump
// below and the view it shows on; once it is lost (its window closed), nextKey and present
// throw DeviceLost with its message.
class PictureDevice : public Display, public Keyboard, public Idler {
public:
    PictureDevice(const PictureDevice&) = delete;
    PictureDevice& operator=(const PictureDevice&) = delete;

    void present(const Screen& screen, const CursorState& cursor) override;
    std::optional<KeyEvent> nextKey(std::chrono::milliseconds timeout) final;
    // Drops the keys in the queue and those in the back end's events not taken yet.
    void dropTypedAhead() final;
    // Lets `duration` pass with the picture kept up to date; keys wait in the queue.
    void idleFor(std::chrono::microseconds duration) final;
    // Shows the picture inverted for a moment: the visual bell.
    void flash();

protected:
    // `clock` times the phases; `lostMessage` says why a lost device can go on no more.
    PictureDevice(Clock& clock, const char* lostMessage)
        : clock_(clock), lostMessage_(lostMessage) {}
    ~PictureDevice() override = default;

    // The back end's event pump. Takes the events that wait now, without waiting.
    virtual void takeWaitingEvents() = 0;
    // Waits for the next event, `wait` at most (std::nullopt: for as long as it takes), and
    // takes it; returns false where the wait surely ran to its end.
    virtual bool waitForEvent(std::optional<std::chrono::milliseconds> wait) = 0;

    // What the pump finds: where the picture is shown from now on (the device shows nothing
    // without it), a key, a view to be shown again (resized, uncovered), the device lost.
    void showOn(PictureView* view) { view_ = view; }
    void keyTyped(const KeyEvent& key) { pending_.push_back(key); }
    void showAgain() { showAgain_ = true; }
    void lose() { lost_ = true; }
    bool lost() const { return lost_; }

private:
    using Time = std::chrono::microseconds;

    // Takes events and keeps the picture up to date until a key waits (where `untilKey`), the
    // device is lost, or `until` has passed (never, without one).
    void serviceUntil(std::optional<Time> until, bool untilKey);
    // Brings what the view shows up to the time: phases, the visual bell, a new size.
    void refresh(Time now);
    std::optional<Time> nextChange(Time now) const;
    void throwIfLost() const;

    Clock& clock_;
    const char* lostMessage_;
    PictureView* view_ = nullptr;
    std::deque<KeyEvent> pending_;
    bool lost_ = false;
    bool showAgain_ = false;

    Screen latest_{};
    CursorState cursor_{};
    bool presented_ = false;
    std::optional<Time> flashEnds_;
};

} // namespace vorna
