#pragma once

#include "app/options.h"

#include <string>

namespace vorna {

// What the run finds around it to play on.
struct Surroundings {
    bool terminal = false;         // terminalToPlayOn() finds one
    bool graphicalDisplay = false; // WAYLAND_DISPLAY or DISPLAY is set
};

Surroundings lookAround();

// Whether this build has the window device; where it has not, --window is refused.
inline constexpr bool windowBuilt = true;

// Where a run plays, or why it cannot play at all.
struct DisplayChoice {
    Options::DisplayKind display = Options::DisplayKind::terminal;
    std::string refusal; // empty when the run can play

    bool refused() const { return !refusal.empty(); }
};

// The terminal the game was started from wins, even with standard input or output
// redirected; without one, the window where there is a display to show it in. --window needs
// a display.
DisplayChoice chooseDisplay(Options::DisplayKind requested, Surroundings surroundings,
                            bool windowInBuild = windowBuilt);

} // namespace vorna
