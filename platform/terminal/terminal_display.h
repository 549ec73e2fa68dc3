#pragma once

#include "console/devices.h"
#include "platform/terminal/terminal_restore.h"

#include <chrono>
#include <optional>

namespace vorna {

// A display on the terminal beside the TerminalKeyboard, which shares its TerminalSession: the
// frame display (the PC's screen, cell by cell) or a display of plain lines. The keyboard's
// waits are where the program sleeps, so the keyboard serves the display there: it tells it
// what the signals told and wakes it for the changes it makes by itself; and the display tells
// the keyboard what the player sees, which decides what some keys mean.
class TerminalDisplay : public Display {
public:
    using Time = std::chrono::steady_clock::time_point;

    // The terminal changed behind the display: its size (`resized`), or the game continued after
    // a stop (`resumed`), so that nothing is known of what it shows. Draws anew; may throw
    // DeviceLost.
    virtual void terminalChanged(TerminalSignals signals) = 0;
    // When the display next changes by itself (an emulated blink's next phase), if it will.
    virtual std::optional<Time> nextOwnChange() const { return std::nullopt; }
    // Makes the changes due by `now`; may throw DeviceLost.
    virtual void makeOwnChanges(Time /*now*/) {}
    // Whether the player sees the game, so that keys reach it: not while a notice stands in its
    // place (a terminal too small). Ctrl+C then ends the game as an interrupt.
    virtual bool showsGame() const { return true; }
    // Whether the game reads a line (its cursor shows): the keypad's digits then type digits.
    virtual bool readsLine() const = 0;
};

} // namespace vorna
