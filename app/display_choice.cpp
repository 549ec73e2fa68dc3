#include "app/display_choice.h"

#if VORNA_TERMINAL_BUILT
#include "platform/terminal/terminal_session.h"
#endif

#include <cstdlib>

namespace vorna {

namespace {

constexpr const char* noTerminal = "no terminal to play in";
constexpr const char* noTerminalBuilt = "the terminal is not available in this build";
constexpr const char* noWindow = "the window is not available in this build";
constexpr const char* noDisplay = "no display to show the window on";

bool variableSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

} // namespace

Surroundings lookAround() {
#if VORNA_TERMINAL_BUILT
    const bool terminal = hasTerminalToPlayOn();
#else
    const bool terminal = false;
#endif
    return {terminal, variableSet("WAYLAND_DISPLAY") || variableSet("DISPLAY")};
}

DisplayChoice chooseDisplay(Options::DisplayKind requested, Surroundings surroundings,
                            BuiltDisplays built) {
    using Kind = Options::DisplayKind;
    const DisplayChoice terminal{Kind::terminal, !built.terminal
                                                     ? noTerminalBuilt
                                                     : (surroundings.terminal ? "" : noTerminal)};
    const DisplayChoice window{
        Kind::window, !built.window ? noWindow : (surroundings.graphicalDisplay ? "" : noDisplay)};
    switch (requested) {
    case Kind::terminal:
        return terminal;
    case Kind::window:
        return window;
    case Kind::automatic:
        break;
    }
    // Without a terminal to play in, the window where it can show; failing both, the terminal's
    // reason, unless the build has only the window.
    if (terminal.refused() && !window.refused()) {
        return window;
    }
    return built.terminal ? terminal : window;
}

} // namespace vorna
