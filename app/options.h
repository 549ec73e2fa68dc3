#pragma once

#include "console/devices.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorna {

// What a run plays on and how, as the player chose it on the command line.
struct Options {
    // Where to play: `automatic` leaves the choice to the program (chooseDisplay).
    enum class DisplayKind { automatic, terminal, window };
    DisplayKind display = DisplayKind::automatic;
    // The folder to play in as it stands; without one the player's own folder is prepared.
    std::optional<std::filesystem::path> folder;
    bool mute = false;
    bool visualBell = false;
    // In the window: the full screen from the start, and how the picture scales: at 4:3 as
    // large as fits, or by whole factors across and down.
    bool fullScreen = false;
    enum class Scaling { fit, integer };
    Scaling scaling = Scaling::fit;
    // A new game from this time of day's seed, as a recording names it.
    std::optional<TimeOfDay> seed;
    // Where the run's recording goes as well as the recordings folder.
    std::optional<std::filesystem::path> recordTo;
    // The recording to watch in place of a game.
    std::optional<std::filesystem::path> replay;
    // The terminal as a transcript for a screen reader, in place of the PC's screen.
    bool screenReader = false;

    friend bool operator==(const Options&, const Options&) = default;
};

// What the command line asks the program to do.
struct CommandLine {
    enum class Action { play, showHelp, showVersion, refuse };
    Action action = Action::play;
    Options options;
    // Why the command line is refused, for standard error: the player's words in it quoted, so
    // that no control in them reaches the terminal.
    std::string complaint;
};

// Reads the arguments that follow the program's name, with getopt_long; a wrong option gets a
// complaint in getopt's own words. Nothing is printed here.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The text of --help.
std::string_view usageText();

} // namespace vorna
