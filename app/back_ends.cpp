/*
 * Keeps one table of the ways to play and answers from it: the whole table, the entry of one
 * display, and the sound a run uses. An entry joins the command line's words to a pointer to the
 * back end's devices, null where the build lacks them, so an unbuilt back end still has its option
 * and its help text. Callers and the search for a sound both go by the table's order.
 */
#include "app/back_ends.h"

#include "platform/sound/quiet_speakers.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace vorna {

namespace {

// The devices of each back end that this build has; the build compiles in the back end's
// factory with its option and tells this file alone which it did.
#if VORNA_TERMINAL_BUILT
constexpr const BackEndDevices* terminalBuilt = &terminalDevices;
#else
constexpr const BackEndDevices* terminalBuilt = nullptr;
#endif
#if VORNA_SDL_BUILT
constexpr const BackEndDevices* windowBuilt = &windowDevices;
#else
constexpr const BackEndDevices* windowBuilt = nullptr;
#endif

// Places count beyond the automatic choice: the command line numbers the back ends' options by
// them, and the help prints the entries in this order. The table has static storage, so references
// and pointers to its entries stay good for the whole run.
const std::array<BackEnd, 2> table = {{
    {
        .display = Options::DisplayKind::terminal,
        .name = "terminal",
        .optionHelp = "      --terminal     play in the terminal the game was started from\n",
        .ownOptionsHelp =
            "      --screen-reader\n"
            "                     play in the terminal as a transcript for a screen reader:\n"
            "                     the game's screens and what each key changed as plain\n"
            "                     lines of words in the terminal's normal screen, the\n"
            "                     cursor after the newest\n",
        .choiceHelp =
            "in the terminal it was started from, even with its input or output redirected",
        .lackedHelp = "terminal",
        .failuresHelp = "the terminal gone away",
        .unusableHere = "no terminal to play in",
        .devices = terminalBuilt,
    },
    {
        .display = Options::DisplayKind::window,
        .name = "window",
        .optionHelp =
            "      --window       play in a window of its own, which shows the PC's text\n"
            "                     screen as the VGA did; F11 or Alt+Enter switches between\n"
            "                     the window and the full screen\n",
        .ownOptionsHelp =
            "      --fullscreen   start the window in the full screen\n"
            "      --scale=MODE   how the window scales the screen: fit (the default), at 4:3\n"
            "                     as large as fits; integer, by whole factors across and down,\n"
            "                     so that every dot is as wide as the next: the pair whose\n"
            "                     shape is nearest 4:3 among those that fit\n",
        .choiceHelp = "in a window where there is a display (DISPLAY or WAYLAND_DISPLAY)",
        .lackedHelp = "display",
        .failuresHelp = "the window closed, the display gone away",
        .unusableHere = "no display to show the window on",
        .devices = windowBuilt,
    },
}};

} // namespace

std::span<const BackEnd> backEnds() {
    return table;
}

const BackEnd& backEndOf(Options::DisplayKind display) {
    const auto entry = std::find_if(table.begin(), table.end(), [display](const BackEnd& end) {
        return end.display == display;
    });
    // `automatic` has no entry, so it must be settled by chooseDisplay before it comes here, or
    // the lookup ends in this exception.
    if (entry == table.end()) {
        throw std::logic_error("a display is chosen among the back ends the program knows");
    }
    return *entry;
}

MakeSound soundOfBuild() {
    for (const BackEnd& end : table) {
        // The built() test has to come first, since an unbuilt entry has no devices to read
        // `makeSound` from. The run's own display is not asked: where the terminal offers no tones
        // and a built window does, a terminal game gets the window's.
        if (end.built() && end.devices->makeSound != nullptr) {
            return end.devices->makeSound;
        }
    }
    return [](std::function<void()> ringBell) {
        return std::make_unique<BellSpeaker>(std::move(ringBell));
    };
}

} // namespace vorna
