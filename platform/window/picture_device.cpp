/*
 * Keeps a picture view current and hands out keys while the caller waits. present stores the cells
 * and cursor, then draws them; nextKey and idleFor both run serviceUntil, which takes events,
 * refreshes the view and sleeps until the deadline or the next phase change. The event pump
 * reports back through shared members such as the key queue and the lost flag, so the code checks
 * these again after pumping.
 */
#include "platform/window/picture_device.h"

#include "platform/deadline.h"

#include <algorithm>

namespace vorna {

namespace {

// How long the visual bell shows the picture inverted.
constexpr std::chrono::microseconds flashLength{100'000};

} // namespace

std::optional<std::chrono::milliseconds>
waitBefore(std::chrono::microseconds now, std::optional<std::chrono::microseconds> until) {
    if (!until) {
        return std::nullopt;
    }
    // With 1,500 microseconds left this gives 2 ms; a deadline already past can give a negative
    // wait, which the next line raises to zero.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*until - now);
    return std::max(wait, std::chrono::milliseconds::zero());
}

void PictureDevice::throwIfLost() const {
    if (lost_) {
        throw DeviceLost(lostMessage_);
    }
}

void PictureDevice::present(const Screen& screen, const CursorState& cursor) {
    throwIfLost();
    latest_ = screen;
    cursor_ = cursor;
    presented_ = true;
    takeWaitingEvents();
    throwIfLost();
    refresh(clock_.now());
}

std::optional<KeyEvent> PictureDevice::nextKey(std::chrono::milliseconds timeout) {
    throwIfLost();
    serviceUntil(deadlineAfter(clock_.now(), timeout), true);
    throwIfLost();
    if (pending_.empty()) {
        return std::nullopt;
    }
    const KeyEvent key = pending_.front();
    pending_.pop_front();
    return key;
}

void PictureDevice::dropTypedAhead() {
    throwIfLost();
    takeWaitingEvents();
    throwIfLost();
    pending_.clear();
}

void PictureDevice::idleFor(std::chrono::microseconds duration) {
    // Idling on a lost device returns at once without throwing; the next present or nextKey
    // throws.
    if (lost_) {
        return;
    }
    const auto durationMs = std::chrono::ceil<std::chrono::milliseconds>(duration);
    serviceUntil(deadlineAfter(clock_.now(), durationMs), false);
}

void PictureDevice::flash() {
    if (lost_ || view_ == nullptr) {
        return;
    }
    // refresh ends the inversion once this time is reached, and nextChange counts it, so the sleep
    // wakes for it; a second flash moves the end later.
    flashEnds_ = clock_.now() + flashLength;
    view_->setInverted(true);
}

void PictureDevice::serviceUntil(std::optional<Time> until, bool untilKey) {
    for (;;) {
        takeWaitingEvents();
        // A key already queued returns here, before any refresh or sleep.
        if (lost_ || (untilKey && !pending_.empty())) {
            return;
        }
        const Time now = clock_.now();
        refresh(now);
        if (until && now >= *until) {
            return;
        }
        const std::optional<Time> wake = earliest(until, nextChange(now));
        if (!waitForEvent(waitBefore(now, wake)) && until && wake == until) {
            // The wait ran to its end, whatever the clock says.
            return;
        }
    }
}

void PictureDevice::refresh(Time now) {
    if (lost_ || view_ == nullptr) {
        return;
    }
    if (flashEnds_ && now >= *flashEnds_) {
        flashEnds_.reset();
        view_->setInverted(false);
    }
    const bool shown = presented_ && view_->present(latest_, cursor_, blinkPhaseAt(now));
    // A present that changed something has already shown it, so the whole picture is shown again
    // only when nothing was.
    if (showAgain_ && !shown) {
        view_->show();
    }
    showAgain_ = false;
}

std::optional<PictureDevice::Time> PictureDevice::nextChange(Time now) const {
    const auto blink = presented_ ? nextBlinkChange(now, latest_, cursor_) : std::nullopt;
    return earliest(blink, flashEnds_);
}

} // namespace vorna
