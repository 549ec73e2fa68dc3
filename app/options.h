#pragma once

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
    // In the window: the full screen from the start, and whole scale factors across and down
    // in place of the 4:3 shape as large as fits.
    bool fullScreen = false;
    bool integerScaling = false;
    // The terminal as a transcript for a screen reader, in place of the PC's screen.
    bool screenReader = false;

    friend bool operator==(const Options&, const Options&) = default;
};

// What the command line asks the program to do.
struct CommandLine {
    enum class Action { play, showHelp, showVersion, refuse };
    Action action = Action::play;
    Options options;
    // Why the command line is refused, where getopt has not already said so on standard error.
    std::string complaint;
};

// Reads the arguments that follow the program's name, with getopt_long: a wrong option is
// reported by getopt itself on standard error; nothing else is printed here.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The text of --help.
std::string_view usageText();

} // namespace vorna
