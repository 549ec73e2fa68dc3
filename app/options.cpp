#include "app/options.h"

#include <getopt.h>

namespace vorna {

namespace {

// The program's name in getopt's messages, however the program was started.
constexpr const char* programName = "vorna";

// Codes of the options that have no short form.
enum LongOnly : int {
    folderOption = 256,
    terminalOption,
    windowOption,
    muteOption,
    bellOption,
    fullScreenOption,
    scaleOption,
    screenReaderOption,
};

constexpr option longOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"folder", required_argument, nullptr, folderOption},
    {"terminal", no_argument, nullptr, terminalOption},
    {"window", no_argument, nullptr, windowOption},
    {"mute", no_argument, nullptr, muteOption},
    {"visual-bell", no_argument, nullptr, bellOption},
    {"fullscreen", no_argument, nullptr, fullScreenOption},
    {"scale", required_argument, nullptr, scaleOption},
    {"screen-reader", no_argument, nullptr, screenReaderOption},
    {nullptr, 0, nullptr, 0},
};

constexpr std::string_view usage =
    R"(Usage: vorna [OPTION]...
A treasure-excavation game for the PC text screen.

  -h, --help         show this help and exit
  -V, --version      show the version and exit
      --folder=DIR   play in DIR as it stands: its site files, template and
                     best-game file, with nothing copied into it
      --terminal     play in the terminal the game was started from
      --window       play in a window of its own: the PC's screen, glyphs and
                     colours at 4:3 (F11 or Alt+Enter: full screen)
      --mute         play no tones
      --visual-bell  flash the screen at every tone
      --fullscreen   start the window in the full screen
      --scale=MODE   how the window scales the screen: fit (the default), at 4:3
                     as large as fits; integer, by whole factors across and down
                     (the pair nearest 4:3), so that every dot is as wide
      --screen-reader
                     play in the terminal as a transcript for a screen reader:
                     plain lines in its normal screen, in words, each new
                     screen once and after each key what it changed; F1 to F4
                     say the help, the figures, the plan and the squares
                     around the marker

Without --folder the game plays in $XDG_DATA_HOME/vorna (by default
~/.local/share/vorna), made if need be; the site files and the template there
are refreshed from the installed data at every start, and the best-game file
is copied only when there is none.
Without --terminal or --window the game plays in the terminal it was started
from, even with its input or output redirected; with no terminal, in a window
where there is a display (DISPLAY or WAYLAND_DISPLAY), else it refuses.

Keys:
  arrow keys   move the site window one square
  S            block tool: uncover the squares around the marker
  T            trench tool: uncover a row of squares through the marker
  P            probe the square under the marker; only a probe finds the
               treasure
  Esc          end the game and show the closing screen
  J            at the briefing of the first expedition: choose the starting
               site; any other key starts at site 1
  Enter        after a find: go on to the next expedition
  S or Q       when bankrupt: start a new game, or quit
  any key      on the closing screen: end the program
Letters work in either case. F1 during a dig, at a find, when bankrupt and at
the site prompt shows that wait's keys, costs and signs over the screen; the
next key takes the help away and does nothing else.

Exit status: 0 after the closing screen, 1 on an error (a fatal error, no
terminal or display, the terminal gone away, the window closed, the display
gone away), 2 for a wrong command line.
)";

CommandLine refused(std::string complaint = {}) {
    return {CommandLine::Action::refuse, {}, std::move(complaint)};
}

} // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    // getopt may reorder the words it is given, so it gets copies.
    std::vector<std::string> words{programName};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    CommandLine line;
    // 0 starts getopt afresh, so that every call reads its own arguments.
    optind = 0;
    opterr = 1;
    const int count = static_cast<int>(words.size());
    for (;;) {
        const int code = getopt_long(count, argv.data(), "hV", longOptions, nullptr);
        if (code == -1) {
            break;
        }
        switch (code) {
        case 'h':
            line.action = CommandLine::Action::showHelp;
            return line;
        case 'V':
            line.action = CommandLine::Action::showVersion;
            return line;
        case folderOption:
            if (*optarg == '\0') {
                return refused("--folder needs a folder's name");
            }
            line.options.folder = optarg;
            break;
        case terminalOption:
            line.options.display = Options::DisplayKind::terminal;
            break;
        case windowOption:
            line.options.display = Options::DisplayKind::window;
            break;
        case muteOption:
            line.options.mute = true;
            break;
        case bellOption:
            line.options.visualBell = true;
            break;
        case fullScreenOption:
            line.options.fullScreen = true;
            break;
        case screenReaderOption:
            line.options.screenReader = true;
            break;
        case scaleOption:
            if (std::string_view(optarg) != "fit" && std::string_view(optarg) != "integer") {
                return refused(std::string("--scale takes fit or integer, not '") + optarg + "'");
            }
            line.options.integerScaling = std::string_view(optarg) == "integer";
            break;
        default:
            return refused();
        }
    }
    if (line.options.screenReader && line.options.display == Options::DisplayKind::window) {
        return refused("--screen-reader plays in the terminal, not in a window");
    }
    if (optind < count) {
        return refused(std::string("extra operand '") + argv[static_cast<std::size_t>(optind)] +
                       "'");
    }
    return line;
}

std::string_view usageText() {
    return usage;
}

} // namespace vorna
