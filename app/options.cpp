/*
 * Turns the command line into a CommandLine and writes the text of --help, both drawing on the
 * table of back ends, so that a new entry there gets its option and its help without a change
 * here. parseCommandLine joins the fixed options to the back ends' own, runs getopt_long over
 * copies of the arguments, and checks clashes between options once the words are read. The first
 * fault found becomes a complaint for the caller to print. getopt keeps its state in globals, so
 * two parses must not run at the same time.
 */
#include "app/options.h"

#include "app/back_ends.h"
#include "console/quoted_name.h"
#include "game/replay/recording.h"

#include <algorithm>
#include <getopt.h>
#include <iterator>
#include <span>
#include <string>
#include <vector>

namespace vorna {

namespace {

// The program's name as getopt reads it, however the program was started.
constexpr const char* programName = "vorna";

// Codes of the options that have no short form; each back end's option (--terminal, ...)
// takes the code after the last of these and its place in the table of back ends.
enum LongOnly : int {
    // Starts above the range of a character, so that no code here can equal 'h', 'V' or the '?'
    // that getopt returns for a wrong option.
    folderOption = 256,
    muteOption,
    bellOption,
    fullScreenOption,
    scaleOption,
    screenReaderOption,
    seedOption,
    recordOption,
    replayOption,
    // Must stay last, since the codes from here on belong to the back ends. It is 265 now, which
    // gives --terminal 265 and --window 266.
    firstBackEndOption,
};

// The null third field makes getopt_long return the code in the fourth, so --help and -h arrive as
// the same 'h'. There is no closing entry of zeros here, because parseCommandLine adds the back
// ends' options first and closes the list itself.
constexpr option fixedOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"folder", required_argument, nullptr, folderOption},
    {"mute", no_argument, nullptr, muteOption},
    {"visual-bell", no_argument, nullptr, bellOption},
    {"fullscreen", no_argument, nullptr, fullScreenOption},
    {"scale", required_argument, nullptr, scaleOption},
    {"screen-reader", no_argument, nullptr, screenReaderOption},
    {"seed", required_argument, nullptr, seedOption},
    {"record", required_argument, nullptr, recordOption},
    {"replay", required_argument, nullptr, replayOption},
};

// Ends on the line of --folder without a blank line, because makeUsage puts the back ends' option
// lines straight after it in the same list.
constexpr std::string_view usageStart =
    R"(Usage: vorna [OPTION]...
A treasure-excavation game for the PC text screen.

  -h, --help         show the usage and the game's keys, and exit
  -V, --version      show the version and exit
      --folder=DIR   play in DIR as it stands: its site files, template and
                     best-game file, with nothing copied into it
)";

constexpr std::string_view soundHelp = R"(      --mute         play no tones
      --visual-bell  flash the screen at every tone
)";

constexpr std::string_view recordingHelp =
    R"(      --seed=S       play a new game from the seed S, the time of day in seconds
                     since midnight that a recording's first line names: the
                     same sites, plans and treasures again
      --record=FILE  write the game's recording to FILE as well as to the
                     recordings folder
      --replay=FILE  watch the game recorded in FILE, on the display chosen as
                     for a game; the best-game file is left as it is
)";

constexpr std::string_view recordingsHelp =
    R"(Every game is recorded: the last 20 runs and the one that set the best result
(best.vorna) are kept in recordings/ of the game's folder. A recording is a
small text file: the program's version, the seed, the digest of the site files
and the template, then each key the game took with the milliseconds since the
one before (see the manual). It replays only on the files it was made with.
)";

constexpr std::string_view replayKeysHelp = R"(Keys while watching a recording:
  Space        pause and go on
  Right, Left  one key on, one key back (and pause)
  Up, Down     faster, slower
  Home, End    the start; the last screen of the game
  B            show what lies beneath the site: the buried plan and the
               treasure's square; B again hides it
  Esc          stop watching
)";

constexpr std::string_view folderHelp =
    R"(Without --folder the game plays in $XDG_DATA_HOME/vorna (by default
~/.local/share/vorna), made if need be; the site files and the template there
are refreshed from the installed data at every start, and the best-game file
is copied only when there is none.
)";

constexpr std::string_view keysHelp = R"(Keys:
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
)";

// The help's paragraphs are filled to this width.
constexpr std::size_t helpWidth = 78;

// `text` broken into lines of at most helpWidth columns between its words.
std::string filled(std::string_view text) {
    std::string lines;
    // Where the current line begins within `lines`. The difference from lines.size() is the line's
    // length so far, counted in bytes, which are columns as long as the text is ASCII.
    std::size_t lineStart = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        // The last word has no space after it: find gives npos, and the minimum turns that into
        // the end of the text.
        const std::size_t wordEnd = std::min(text.find(' ', at), text.size());
        const std::string_view word = text.substr(at, wordEnd - at);
        if (lines.size() > lineStart) {
            // The 1 is the space before the word. After 70 columns a word of 7 still fits (70 + 1
            // + 7 = 78), while one of 8 starts a new line. A word longer than the width is not
            // split but gets a line to itself.
            if (lines.size() - lineStart + 1 + word.size() > helpWidth) {
                lines += '\n';
                lineStart = lines.size();
            } else {
                lines += ' ';
            }
        }
        lines += word;
        // Steps over the space; after the last word this lies past the end, which stops the loop.
        at = wordEnd + 1;
    }
    return lines + '\n';
}

// "a", "a or b", "a, b or c".
std::string listed(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The first item takes no separator and the last takes " or ", so two items give
        // "--terminal or --window" with no comma. The first case is tested before the last, which
        // keeps a single item bare.
        text += i == 0 ? "" : (i + 1 == items.size() ? " or " : ", ");
        text += items[i];
    }
    return text;
}

// Goes through the back ends twice, because the options that ask for them stand above the sound
// options and the options of their own below. The first pass also gathers the pieces of the two
// sentences that are filled to width further down.
std::string makeUsage() {
    const std::span<const BackEnd> ends = backEnds();
    std::string usage(usageStart);
    std::vector<std::string> options;
    std::vector<std::string> lacked;
    std::string choice;
    std::string failures;
    for (const BackEnd& end : ends) {
        usage += end.optionHelp;
        options.push_back("--" + std::string(end.name));
        lacked.emplace_back(end.lackedHelp);
        // Leads from one back end to the next by what the earlier one lacked. `lacked` already
        // holds the current entry, so the earlier one is second from the end: at the window it is
        // "terminal", giving "; with no terminal, ". On the first entry `choice` is empty and the
        // index is not evaluated.
        choice += choice.empty() ? "" : "; with no " + lacked[lacked.size() - 2] + ", ";
        choice += end.choiceHelp;
        failures += ", " + std::string(end.failuresHelp);
    }
    usage += soundHelp;
    for (const BackEnd& end : ends) {
        usage += end.ownOptionsHelp;
    }
    usage += recordingHelp;
    usage += "\n";
    usage += folderHelp;
    usage +=
        filled("Without " + listed(options) + " the game plays " + choice + ", else it refuses.");
    usage += "\n";
    usage += recordingsHelp;
    usage += "\n";
    usage += keysHelp;
    usage += "\n";
    usage += replayKeysHelp;
    usage += "\n";
    // Each piece of `failures` brings its own leading comma, so the list runs on as "no terminal
    // or display, the terminal gone away, the window closed, the display gone away".
    usage += filled("Exit status: 0 after the closing screen, 1 on an error (a fatal error, no " +
                    listed(lacked) + failures +
                    "), 2 for a wrong command line, 130 when Ctrl+C ends the game while "
                    "the terminal is too small.");
    return usage;
}

// The options read so far are dropped: a refused line carries default options and the complaint.
CommandLine refused(std::string complaint) {
    return {CommandLine::Action::refuse, {}, std::move(complaint)};
}

// What is wrong with the option that getopt refused, in getopt's own words, with the player's
// word quoted so that nothing in it reaches the terminal as a control. `refusedCode` is getopt's
// optopt: the code of a long option whose argument is missing or not allowed, the character of
// an unknown short option, or 0 for a long option that is unknown or ambiguous. `word` is the
// argument getopt last took whole: the long option's own.
std::string wrongOption(const std::vector<option>& longOptions, int refusedCode,
                        std::string_view word) {
    const auto named = [](const option& known) { return "'--" + std::string(known.name) + "'"; };
    // getopt reports a missing argument and an unwanted one with the same '?', and the '=' tells
    // them apart: "--folder" lacks one, "--mute=1" has one too many.
    const bool withArgument = word.find('=') != std::string_view::npos;
    if (refusedCode != 0) {
        for (const option& known : longOptions) {
            // --help and --version carry their short letters as codes, so "--help=x" is found here
            // by 'h'. The closing entry has a null name and is passed over.
            if (known.name != nullptr && known.val == refusedCode) {
                return "option " + named(known) +
                       (withArgument ? " doesn't allow an argument" : " requires an argument");
            }
        }
        return "invalid option -- " + quotedWord(std::string(1, static_cast<char>(refusedCode)));
    }
    // After "--", up to an argument: the options it may begin.
    std::string_view name = word.substr(2);
    // With no '=' the find gives npos and the whole name is kept; "--re=x" leaves "re".
    name = name.substr(0, name.find('='));
    std::string possibilities;
    int count = 0;
    for (const option& known : longOptions) {
        // The null test must come first, as a string_view cannot be made from the closing entry's
        // null name.
        if (known.name != nullptr && std::string_view(known.name).starts_with(name)) {
            possibilities += " " + named(known);
            ++count;
        }
    }
    // getopt takes a prefix that fits a single option as that option, so ambiguity needs at least
    // two: "--re" may begin --record or --replay, while "--xyz" begins none.
    if (count < 2) {
        return "unrecognized option " + quotedWord(word);
    }
    return "option " + quotedWord(word) + " is ambiguous; possibilities:" + possibilities;
}

} // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    // getopt may reorder the words it is given, so it gets copies.
    std::vector<std::string> words{programName};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        // These pointers reach into the strings of `words`, so `words` must not grow or change
        // from here until parsing is done.
        argv.push_back(word.data());
    }
    // An argument list ends in a null pointer, as the one given to main does; it is not part of
    // `count`.
    argv.push_back(nullptr);

    const std::span<const BackEnd> ends = backEnds();
    // The names stay put while getopt reads them: the vector is made to its size first.
    std::vector<std::string> backEndNames(ends.size());
    std::vector<option> longOptions(std::begin(fixedOptions), std::end(fixedOptions));
    for (std::size_t i = 0; i < ends.size(); ++i) {
        backEndNames[i] = ends[i].name;
        // The entry points into `backEndNames`, which has to outlive the getopt loop and the call
        // to wrongOption. The code is the place in the table added to firstBackEndOption, and the
        // loop below subtracts it again.
        longOptions.push_back({backEndNames[i].c_str(), no_argument, nullptr,
                               firstBackEndOption + static_cast<int>(i)});
    }
    // getopt_long finds the end of the list by this entry of zeros.
    longOptions.push_back({nullptr, 0, nullptr, 0});

    CommandLine line;
    // 0 starts getopt afresh, so that every call reads its own arguments. getopt itself says
    // nothing: it would print the player's words as they stand.
    optind = 0;
    opterr = 0;
    const int count = static_cast<int>(words.size());
    for (;;) {
        // The short options have no leading ':', so a missing argument comes back as '?' just as
        // an unknown option does, and both reach the default case.
        const int code = getopt_long(count, argv.data(), "hV", longOptions.data(), nullptr);
        if (code == -1) {
            break;
        }
        // The back ends' codes are known only at run time and cannot be case labels, so they are
        // taken out before the switch. When several are given, the last one wins: "--terminal
        // --window" asks for the window.
        if (code >= firstBackEndOption &&
            code < firstBackEndOption + static_cast<int>(ends.size())) {
            line.options.display =
                ends[static_cast<std::size_t>(code - firstBackEndOption)].display;
            continue;
        }
        switch (code) {
        case 'h':
            // Returns at once, so the words after -h are not checked; a wrong option before it has
            // already been refused.
            line.action = CommandLine::Action::showHelp;
            return line;
        case 'V':
            line.action = CommandLine::Action::showVersion;
            return line;
        case folderOption:
            // "--folder=" satisfies getopt with an empty argument, so the empty name has to be
            // caught here.
            if (*optarg == '\0') {
                return refused("--folder needs a folder's name");
            }
            line.options.folder = optarg;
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
        case seedOption:
            line.options.seed = seedOfText(optarg);
            if (!line.options.seed) {
                return refused(std::string("--seed takes a time of day in seconds since midnight"
                                           " (0 to 86399.99), not ") +
                               quotedWord(optarg));
            }
            break;
        case recordOption:
        case replayOption:
            if (*optarg == '\0') {
                return refused(std::string(code == recordOption ? "--record" : "--replay") +
                               " needs a file's name");
            }
            (code == recordOption ? line.options.recordTo : line.options.replay) = optarg;
            break;
        case scaleOption:
            // The value is checked before it is stored, so that the line below can treat whatever
            // is not "integer" as "fit".
            if (std::string_view(optarg) != "fit" && std::string_view(optarg) != "integer") {
                return refused("--scale takes fit or integer, not " + quotedWord(optarg));
            }
            line.options.scaling = std::string_view(optarg) == "integer" ? Options::Scaling::integer
                                                                         : Options::Scaling::fit;
            break;
        default:
            // optind is the next word to read, so the one before it is the long option just
            // refused.
            return refused(
                wrongOption(longOptions, optopt, argv[static_cast<std::size_t>(optind - 1)]));
        }
    }
    // The clashes are checked after the loop so that the order of the options makes no difference.
    // With the display still `automatic` the line passes, and the caller settles on the terminal.
    if (line.options.screenReader && line.options.display == Options::DisplayKind::window) {
        return refused("--screen-reader plays in the terminal, not in a window");
    }
    // A replay shows the picture alone; the words are the game's.
    if (line.options.screenReader && line.options.replay) {
        return refused("--screen-reader is for a game, not for watching a recording");
    }
    if (line.options.replay && (line.options.seed || line.options.recordTo)) {
        // When both were given with --replay, only --seed is named.
        return refused(std::string(line.options.seed ? "--seed" : "--record") +
                       " is for a game, not for watching a recording");
    }
    // getopt moves plain words behind the options, so those left over start at optind; the
    // complaint names the first of them.
    if (optind < count) {
        return refused("extra operand " + quotedWord(argv[static_cast<std::size_t>(optind)]));
    }
    return line;
}

std::string_view usageText() {
    // Built at the first call and kept to the end of the program, so the view returned stays
    // valid.
    static const std::string usage = makeUsage();
    return usage;
}

} // namespace vorna
