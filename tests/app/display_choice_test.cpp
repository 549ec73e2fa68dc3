/*
 * Checks which display a run gets, the terminal or the window, and the exact words of the refusal
 * when it gets none. A local helper turns two sets of flags, what the run finds around it and what
 * the build has, into the candidates that vorna::chooseDisplay takes, so each case states these
 * facts instead of looking them up. Two tables go through that helper: one for builds that have
 * the terminal, one for a build with the window alone.
 */
#include "app/display_choice.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vorna {
namespace {

using Kind = Options::DisplayKind;

// What the run finds around it, and what the build has.
struct Surroundings {
    bool terminal = false;
    bool graphicalDisplay = false;
};
struct BuiltDisplays {
    bool terminal = true;
    bool window = true;
};

// The table's terminal and window as a run would find them.
DisplayChoice chooseDisplay(Kind requested, Surroundings surroundings, BuiltDisplays built) {
    // A candidate is a back end, whether the build has it and whether the run found what it needs.
    // With displayOnly and both built, the terminal gets true, false and the window true, true.
    const std::vector<Candidate> candidates = {
        {&backEndOf(Kind::terminal), built.terminal, surroundings.terminal},
        {&backEndOf(Kind::window), built.window, surroundings.graphicalDisplay},
    };
    // The qualified name reaches the function under test, not this helper of the same name in the
    // unnamed namespace.
    return vorna::chooseDisplay(requested, candidates);
}

struct ChoiceCase {
    Kind requested;
    Surroundings surroundings;
    bool windowInBuild;
    Kind display;
    // Empty where the choice must go through; otherwise the whole refusal, compared word for word.
    std::string refusal;
};

// The first flag is the terminal, the second the graphical display.
constexpr Surroundings terminalOnly{true, false};
constexpr Surroundings terminalAndDisplay{true, true};
constexpr Surroundings displayOnly{false, true};
constexpr Surroundings nothing{false, false};

constexpr const char* noTerminal = "no terminal to play in";
constexpr const char* noWindow = "the window is not available in this build";
constexpr const char* noDisplay = "no display to show the window on";
constexpr const char* noTerminalBuilt = "the terminal is not available in this build";

TEST(DisplayChoice, TheTerminalWinsAndWithoutOneTheWindowWhereADisplayIs) {
    const std::vector<ChoiceCase> cases = {
        {Kind::automatic, terminalOnly, false, Kind::terminal, ""},
        {Kind::automatic, terminalAndDisplay, false, Kind::terminal, ""},
        {Kind::automatic, terminalAndDisplay, true, Kind::terminal, ""},
        {Kind::automatic, displayOnly, false, Kind::terminal, noTerminal},
        {Kind::automatic, displayOnly, true, Kind::window, ""},
        {Kind::automatic, nothing, false, Kind::terminal, noTerminal},
        {Kind::automatic, nothing, true, Kind::terminal, noTerminal},
        {Kind::terminal, terminalAndDisplay, true, Kind::terminal, ""},
        {Kind::terminal, displayOnly, true, Kind::terminal, noTerminal},
        {Kind::window, terminalAndDisplay, false, Kind::window, noWindow},
        {Kind::window, nothing, false, Kind::window, noWindow},
        {Kind::window, displayOnly, true, Kind::window, ""},
        {Kind::window, terminalAndDisplay, true, Kind::window, ""},
        // Without a display the window is refused before anything is made for the run.
        {Kind::window, terminalOnly, true, Kind::window, noDisplay},
        {Kind::window, nothing, true, Kind::window, noDisplay},
    };
    for (const ChoiceCase& entry : cases) {
        // The terminal is in the build on every row of this table; a row decides only about the
        // window.
        const DisplayChoice choice =
            chooseDisplay(entry.requested, entry.surroundings, {true, entry.windowInBuild});
        const std::string where = "requested " + std::to_string(static_cast<int>(entry.requested)) +
                                  ", terminal " + std::to_string(entry.surroundings.terminal) +
                                  ", display " +
                                  std::to_string(entry.surroundings.graphicalDisplay) +
                                  ", window built " + std::to_string(entry.windowInBuild);
        EXPECT_EQ(choice.refusal, entry.refusal) << where;
        EXPECT_EQ(choice.refused(), !entry.refusal.empty()) << where;
        // On refused rows the display column is not compared, so its value there has no effect.
        if (!choice.refused()) {
            EXPECT_EQ(choice.display, entry.display) << where;
        }
    }
}

TEST(DisplayChoice, ABuildWithoutTheTerminalPlaysInTheWindowOrSaysWhyNot) {
    // This sets the build for every row, and windowInBuild is not read in this test. The display
    // is compared on refused rows too: automatic with terminalOnly must still name the window,
    // with noDisplay as the refusal.
    constexpr BuiltDisplays windowOnly{false, true};
    const std::vector<ChoiceCase> cases = {
        {Kind::automatic, terminalAndDisplay, true, Kind::window, ""},
        {Kind::automatic, terminalOnly, true, Kind::window, noDisplay},
        {Kind::terminal, terminalAndDisplay, true, Kind::terminal, noTerminalBuilt},
        {Kind::window, displayOnly, true, Kind::window, ""},
    };
    for (const ChoiceCase& entry : cases) {
        const DisplayChoice choice = chooseDisplay(entry.requested, entry.surroundings, windowOnly);
        const std::string where = "requested " + std::to_string(static_cast<int>(entry.requested)) +
                                  ", terminal " + std::to_string(entry.surroundings.terminal);
        EXPECT_EQ(choice.refusal, entry.refusal) << where;
        EXPECT_EQ(choice.display, entry.display) << where;
    }
}

} // namespace
} // namespace vorna
