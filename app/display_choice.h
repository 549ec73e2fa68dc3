#pragma once

#include "app/options.h"

#include <string>

namespace vorna {

// What the run finds around it to play on.
struct Surroundings {
    bool terminal = false;         // terminalToPlayOn() finds one (where the terminal is built)
    bool graphicalDisplay = false; // WAYLAND_DISPLAY or DISPLAY is set
};

Surroundings lookAround();

// The displays this build has: each back end is a CMake option (VORNA_TERMINAL, VORNA_SDL),
// and a display that is not built is refused.
struct BuiltDisplays {
    bool terminal = true;
    bool window = true;
};
inline constexpr BuiltDisplays builtDisplays{VORNA_TERMINAL_BUILT != 0, VORNA_SDL_BUILT != 0};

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
                            BuiltDisplays built = builtDisplays);

} // namespace vorna
