#include "app/display_choice.h"

#include "platform/terminal/terminal.h"

#include <cstdlib>

namespace vorna {

namespace {

constexpr const char* noTerminal = "no terminal to play in";
constexpr const char* noWindow = "the window is not available in this build";
constexpr const char* noDisplay = "no display to show the window on";

bool variableSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

} // namespace

Surroundings lookAround() {
    return {terminalToPlayOn().has_value(),
            variableSet("WAYLAND_DISPLAY") || variableSet("DISPLAY")};
}

DisplayChoice chooseDisplay(Options::DisplayKind requested, Surroundings surroundings,
                            bool windowInBuild) {
    using Kind = Options::DisplayKind;
    switch (requested) {
    case Kind::terminal:
        break;
    case Kind::window:
        if (!windowInBuild) {
            return {Kind::window, noWindow};
        }
        return surroundings.graphicalDisplay ? DisplayChoice{Kind::window, {}}
                                             : DisplayChoice{Kind::window, noDisplay};
    case Kind::automatic:
        if (!surroundings.terminal && surroundings.graphicalDisplay && windowInBuild) {
            return {Kind::window, {}};
        }
        break;
    }
    return surroundings.terminal ? DisplayChoice{Kind::terminal, {}}
                                 : DisplayChoice{Kind::terminal, noTerminal};
}

} // namespace vorna
