/*
 * Checks the command line's parser against tables of arguments, and holds --help, the README and
 * the manual page to the options and keys that exist. Each parser row goes through expectParsed.
 * For the texts, section cuts out the part to read; option names found there are compared with a
 * fixed set, and the listed keys with what a game in a fixture does when they are pressed. The
 * three key lists differ in layout, so each has its own reader that yields KeyEntry values, which
 * placeOf and keysNamed turn into comparable sets.
 */
#include "app/options.h"
#include "console/pc_keys.h"
#include "game/flow/phases.h"
#include "tests/support/game_fixture.h"

#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace vorna {
namespace {

using Action = CommandLine::Action;
using Kind = Options::DisplayKind;

struct LineCase {
    std::vector<std::string> arguments;
    Action action;
    // Compared only where the action is play; other rows leave it empty.
    Options options;
    std::string complaint;
};

// Each argument gets a space before it and quotes around it, so a failure shows where the words
// are split: vorna '--folder' 'my sites'.
std::string joined(const std::vector<std::string>& arguments) {
    std::string text;
    for (const auto& argument : arguments) {
        text += " '" + argument + "'";
    }
    return text;
}

void expectParsed(const LineCase& entry) {
    const CommandLine line = parseCommandLine(entry.arguments);
    const std::string where = "vorna" + joined(entry.arguments);
    EXPECT_EQ(line.action, entry.action) << where;
    EXPECT_EQ(line.complaint, entry.complaint) << where;
    // For help, version and refusals the options stay unchecked, so the parser is free to have
    // filled in some before it stopped.
    if (entry.action == Action::play) {
        EXPECT_EQ(line.options, entry.options) << where;
    }
}

Options folder(const char* name) {
    Options options;
    options.folder = name;
    return options;
}

Options display(Kind kind) {
    Options options;
    options.display = kind;
    return options;
}

TEST(CommandLine, OptionsToPlayWith) {
    Options window = display(Kind::window);
    window.fullScreen = true;
    window.scaling = Options::Scaling::integer;
    // No scaling is set here, yet this must equal the result of a line that ends up with --scale
    // fit: fit is the default.
    Options fitted;
    fitted.fullScreen = true;
    Options everything = folder("/tmp/my sites");
    everything.display = Kind::terminal;
    everything.mute = true;
    everything.visualBell = true;
    // The display stays at its default: --screen-reader does not choose one. With --window it
    // passes only if a later --terminal takes the window's place, so the conflict has to be judged
    // after the last option is read.
    Options listening;
    listening.screenReader = true;
    Options listeningOnTheTerminal = listening;
    listeningOnTheTerminal.display = Kind::terminal;
    Options recorded;
    // 3723.45 seconds since midnight are 3600 + 120 + 3 and 45 hundredths, hence 1, 2, 3, 45.
    recorded.seed = TimeOfDay{1, 2, 3, 45};
    recorded.recordTo = "my game.vorna";
    Options lastSeed;
    // The top of the range: 23 * 3600 + 59 * 60 + 59 = 86399 seconds, and 99 hundredths. Its row
    // gives --seed 0 first, which the later seed must replace.
    lastSeed.seed = TimeOfDay{23, 59, 59, 99};
    Options watched = display(Kind::window);
    watched.replay = "last night.vorna";
    const std::vector<LineCase> cases = {
        {{}, Action::play, Options{}, ""},
        {{"--folder", "sites"}, Action::play, folder("sites"), ""},
        {{"--folder=sites"}, Action::play, folder("sites"), ""},
        // An unambiguous start of a long option is the option.
        {{"--fold", "sites"}, Action::play, folder("sites"), ""},
        {{"--folder", "a", "--folder", "b"}, Action::play, folder("b"), ""},
        {{"--terminal"}, Action::play, display(Kind::terminal), ""},
        {{"--window"}, Action::play, display(Kind::window), ""},
        // The last of the two wins, so that a command of one's own can be overridden.
        {{"--window", "--terminal"}, Action::play, display(Kind::terminal), ""},
        {{"--window", "--fullscreen", "--scale=integer"}, Action::play, window, ""},
        {{"--scale", "integer", "--scale", "fit", "--fullscreen"}, Action::play, fitted, ""},
        {{"--mute", "--visual-bell", "--terminal", "--folder", "/tmp/my sites"},
         Action::play,
         everything,
         ""},
        {{"--screen-reader"}, Action::play, listening, ""},
        {{"--screen-reader", "--window", "--terminal"}, Action::play, listeningOnTheTerminal, ""},
        {{"--seed=3723.45", "--record", "my game.vorna"}, Action::play, recorded, ""},
        {{"--seed", "0", "--seed=86399.99"}, Action::play, lastSeed, ""},
        {{"--replay=last night.vorna", "--window"}, Action::play, watched, ""},
    };
    for (const LineCase& entry : cases) {
        expectParsed(entry);
    }
}

TEST(CommandLine, HelpAndVersionWinOverWhatFollows) {
    // Options are read in order and the first that settles the matter wins: --help hides the
    // --nonsense after it, while a --nonsense before --help is refused in the next test. --vers is
    // long enough to tell --version from --visual-bell; --v is not.
    const std::vector<LineCase> cases = {
        {{"--help"}, Action::showHelp, {}, ""},
        {{"-h"}, Action::showHelp, {}, ""},
        {{"--mute", "--help", "--nonsense"}, Action::showHelp, {}, ""},
        {{"--version"}, Action::showVersion, {}, ""},
        {{"-V"}, Action::showVersion, {}, ""},
        {{"--vers"}, Action::showVersion, {}, ""},
        // Operands are looked at only once every option is read.
        {{"extra", "-V"}, Action::showVersion, {}, ""},
    };
    for (const LineCase& entry : cases) {
        expectParsed(entry);
    }
}

// Each wrong word gets its complaint in getopt's own words, the player's word quoted.
TEST(CommandLine, WrongWordsAreRefused) {
    // The seed rows share this start and add the player's word in quotes. 86400 is one second past
    // the last full second allowed.
    const std::string seedComplaint =
        "--seed takes a time of day in seconds since midnight (0 to 86399.99), not ";
    // The quoting is the shell's: a control byte closes the plain quotes and stands in $'...', by
    // name as \a or in octal, so 0x1b becomes \033 and 0x9b becomes \233. A word that begins with
    // such a byte opens with an empty pair of quotes. Options that exclude each other are refused
    // in either order: --replay comes first in the row with --seed and last in the row with
    // --record.
    const std::vector<LineCase> cases = {
        {{"--nonsense"}, Action::refuse, {}, "unrecognized option '--nonsense'"},
        {{"--x=1"}, Action::refuse, {}, "unrecognized option '--x=1'"},
        {{"-x"}, Action::refuse, {}, "invalid option -- 'x'"},
        {{"-v"}, Action::refuse, {}, "invalid option -- 'v'"},
        // The unknown letter in a group, wherever the operands before it stand.
        {{"sites", "-xh"}, Action::refuse, {}, "invalid option -- 'x'"},
        {{"--v"},
         Action::refuse,
         {},
         "option '--v' is ambiguous; possibilities: '--version' '--visual-bell'"},
        {{"--re=a"},
         Action::refuse,
         {},
         "option '--re=a' is ambiguous; possibilities: '--record' '--replay'"},
        {{"--folder"}, Action::refuse, {}, "option '--folder' requires an argument"},
        {{"--scale"}, Action::refuse, {}, "option '--scale' requires an argument"},
        {{"--sca"}, Action::refuse, {}, "option '--scale' requires an argument"},
        {{"--sc"},
         Action::refuse,
         {},
         "option '--sc' is ambiguous; possibilities: '--scale' '--screen-reader'"},
        {{"--mute=yes"}, Action::refuse, {}, "option '--mute' doesn't allow an argument"},
        {{"--help="}, Action::refuse, {}, "option '--help' doesn't allow an argument"},
        {{"--terminal=x"}, Action::refuse, {}, "option '--terminal' doesn't allow an argument"},
        {{"--terminal", "--nonsense", "--help"},
         Action::refuse,
         {},
         "unrecognized option '--nonsense'"},
        // Controls in the player's words are shown escaped, never sent to the terminal.
        {{"--x\x1b]0;T\a"}, Action::refuse, {}, "unrecognized option '--x'$'\\033'']0;T'$'\\a'"},
        {{"-\x1b"}, Action::refuse, {}, "invalid option -- ''$'\\033'"},
        {{"--scale=\n"}, Action::refuse, {}, "--scale takes fit or integer, not ''$'\\n'"},
        {{"--seed=\x1b[2J"}, Action::refuse, {}, seedComplaint + "''$'\\033''[2J'"},
        {{"a\x9b"}, Action::refuse, {}, "extra operand 'a'$'\\233'"},
        {{"--folder="}, Action::refuse, {}, "--folder needs a folder's name"},
        {{"--scale=whole"}, Action::refuse, {}, "--scale takes fit or integer, not 'whole'"},
        {{"--scale="}, Action::refuse, {}, "--scale takes fit or integer, not ''"},
        {{"--window", "--screen-reader"},
         Action::refuse,
         {},
         "--screen-reader plays in the terminal, not in a window"},
        {{"--replay=a", "--screen-reader"},
         Action::refuse,
         {},
         "--screen-reader is for a game, not for watching a recording"},
        {{"--seed=86400"}, Action::refuse, {}, seedComplaint + "'86400'"},
        {{"--seed=noon"}, Action::refuse, {}, seedComplaint + "'noon'"},
        {{"--seed="}, Action::refuse, {}, seedComplaint + "''"},
        {{"--record="}, Action::refuse, {}, "--record needs a file's name"},
        {{"--replay="}, Action::refuse, {}, "--replay needs a file's name"},
        {{"--replay=a", "--seed=1"},
         Action::refuse,
         {},
         "--seed is for a game, not for watching a recording"},
        {{"--record=b", "--replay=a"},
         Action::refuse,
         {},
         "--record is for a game, not for watching a recording"},
        {{"sites"}, Action::refuse, {}, "extra operand 'sites'"},
        {{"--mute", "sites", "more"}, Action::refuse, {}, "extra operand 'sites'"},
        {{"--", "--mute"}, Action::refuse, {}, "extra operand '--mute'"},
    };
    for (const LineCase& entry : cases) {
        expectParsed(entry);
    }
}

// The long options a text names, such as "--folder".
std::set<std::string> longOptionsIn(const std::string& text) {
    std::set<std::string> names;
    // The match must end in a letter, so --visual-bell is taken whole, --folder=NAME gives
    // --folder, and a rule made of hyphens alone gives nothing.
    const std::regex option("--[a-z][a-z-]*[a-z]");
    for (auto match = std::sregex_iterator(text.begin(), text.end(), option);
         match != std::sregex_iterator(); ++match) {
        names.insert(match->str());
    }
    return names;
}

// The text from `start` to the next line that begins with `next`.
std::string section(const std::string& text, const std::string& start, const std::string& next) {
    const std::size_t begin = text.find(start);
    EXPECT_NE(begin, std::string::npos) << start;
    // The newline in front ties `next` to the start of a line. With "## " a "### " heading does
    // not end the section; with "\n" the first empty line does.
    const std::size_t end = text.find("\n" + next, begin + start.size());
    // If no later line begins with `next`, end is npos and substr stops at the end of the text. A
    // missing `start` has already failed the test, and the empty result keeps substr from
    // throwing.
    return begin == std::string::npos ? std::string() : text.substr(begin, end - begin);
}

// --help, the README's Usage and the manual page's OPTIONS name the same options: every one
// there is.
TEST(CommandLine, HelpReadmeAndManualNameTheSameOptions) {
    // Written out by hand, so a new option has to be added here as well as to the three texts. The
    // sets must be equal: an option too many in a text fails just like one left out.
    const std::set<std::string> options = {
        "--help",   "--version",     "--folder",       "--terminal", "--window",
        "--mute",   "--visual-bell", "--fullscreen",   "--scale",    "--seed",
        "--record", "--replay",      "--screen-reader"};
    EXPECT_EQ(longOptionsIn(std::string(usageText())), options);
    const std::string readme = testing::readWholeFile(testing::sourceDirectory() / "README.md");
    EXPECT_EQ(longOptionsIn(section(readme, "## Usage", "## ")), options);
    std::string manual = testing::readWholeFile(testing::sourceDirectory() / "app/vorna.6");
    // The manual page may write its hyphens as \-, and then --folder would not be found in
    // \-\-folder.
    std::erase(manual, '\\');
    EXPECT_EQ(longOptionsIn(section(manual, ".SH OPTIONS", ".SH ")), options);
}

// Where in the game a key does something: during a dig, and at the waits of the briefing, the
// find, bankruptcy and the closing screen.
enum class KeyPlace { dig, briefing, find, bankruptcy, closingScreen };

// A key as a set can hold it: its kind and its code.
using KeyId = std::pair<int, int>;
using KeySet = std::set<KeyId>;

// The kind is part of the identity: character 13 and extended key 13 are different keys. A pair
// also brings the ordering that std::set needs.
KeyId idOf(KeyEvent key) {
    return {static_cast<int>(key.kind), key.code};
}

// Every key a keyboard can deliver: the characters 1 to 255 and the extended keys.
std::vector<KeyEvent> everyKey() {
    std::vector<KeyEvent> keys;
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
    // end. The result is 2 * 255 = 510 keys.
    for (int code = 1; code < 256; ++code) {
        keys.push_back(KeyEvent::character(static_cast<std::uint8_t>(code)));
        keys.push_back({KeyEvent::Kind::extended, static_cast<std::uint8_t>(code)});
    }
    return keys;
}

// Keys of every kind, for the closing screen, where each try rewrites the best-game file: a
// letter in each case, a digit, the space bar, Enter, Esc, Backspace, Ctrl+C, a byte above 127,
// an arrow, a function key, Del and an Alt letter.
std::vector<KeyEvent> keysOfEveryKind() {
    std::vector<KeyEvent> keys;
    // A std::string, because looping over the bare literal would also take in its terminating
    // zero.
    for (const char c : std::string("aZ5 ")) {
        keys.push_back(KeyEvent::character(static_cast<std::uint8_t>(c)));
    }
    for (const ControlCode code :
         {ControlCode::enter, ControlCode::escape, ControlCode::backspace, ControlCode::ctrlC}) {
        keys.push_back(KeyEvent::control(code));
    }
    keys.push_back(KeyEvent::character(200));
    for (const ScanCode code : {ScanCode::up, ScanCode::f1, ScanCode::del, ScanCode::altX}) {
        keys.push_back(KeyEvent::extended(code));
    }
    return keys;
}

// The keys tried at a place, and those of them that the game answers there.
struct KeyAnswers {
    // Kept beside the answers so that the comparison can pass over keys that were not pressed at a
    // place.
    KeySet tried;
    KeySet answered;
};

// What the game answers at each place, found by pressing keys there: during a dig the keys
// that move, dig or end the game; at a wait those that end it, and at the briefing those that
// lead to site selection.
std::map<KeyPlace, KeyAnswers> keysTheGameAnswers() {
    std::map<KeyPlace, KeyAnswers> answers;
    const auto note = [&](KeyPlace place, KeyEvent key, bool answered) {
        // Noted for unanswered keys too, so that each place has an entry in the map even if no key
        // is answered there.
        answers[place].tried.insert(idOf(key));
        if (answered) {
            answers[place].answered.insert(idOf(key));
        }
    };
    {
        testing::GameFixture fixture;
        fixture.startAtCommandLoop();
        // An arrow counts as answered only if it changes the row or the column, so the marker must
        // stand where it can move in all four directions.
        fixture.moveMarkerTo(20, 60);
        const GameState state = fixture.game.state;
        const SiteGrid grid = fixture.game.siteGrid;
        for (const KeyEvent key : everyKey()) {
            // Each key starts from the same state and grid; otherwise a move or a dig by one key
            // would change what the next one does.
            fixture.game.state = state;
            fixture.game.siteGrid = grid;
            fixture.device.press(key);
            const auto next = fixture.runScripted(Phase::runCommandLoop);
            const GameState& now = fixture.game.state;
            // Leaving the command loop for another phase is an answer, and so is a changed
            // position or changed wealth. A key that does none of these counts as ignored.
            note(KeyPlace::dig, key,
                 next || now.viewRow != state.viewRow || now.viewColumn != state.viewColumn ||
                     now.wealth != state.wealth);
        }
    }
    {
        testing::GameFixture fixture;
        // These calls, in this order, bring the game to the briefing, whose phase then runs anew
        // for every key.
        startProgram(fixture.game);
        startNewGame(fixture.game);
        beginExpedition(fixture.game);
        for (const KeyEvent key : everyKey()) {
            fixture.device.press(key);
            const auto next = fixture.runScripted(Phase::drawExpeditionScreen);
            // Starting the expedition does not count as an answer here, so the lists must name for
            // the briefing just the keys that lead to site selection.
            note(KeyPlace::briefing, key, next == Phase::selectSite);
            if (next != Phase::selectSite) {
                // Any other key starts the expedition.
                EXPECT_EQ(next, Phase::runCommandLoop);
            }
        }
    }
    // The closing screen gets the short list of keys because of the file written at each try; the
    // other two waits get all 510.
    const std::tuple<KeyPlace, Phase, std::vector<KeyEvent>> waits[] = {
        {KeyPlace::find, Phase::findTreasure, everyKey()},
        {KeyPlace::bankruptcy, Phase::declareBankruptcy, everyKey()},
        {KeyPlace::closingScreen, Phase::showFinalTally, keysOfEveryKind()}};
    for (const auto& [place, phase, keys] : waits) {
        testing::GameFixture fixture;
        fixture.startAtCommandLoop();
        fixture.game.state.expedition = 2;
        const GameState state = fixture.game.state;
        for (const KeyEvent key : keys) {
            fixture.game.state = state;
            fixture.device.press(key);
            // At these waits any phase returned counts as an answer, whichever it is.
            note(place, key, fixture.runScripted(phase).has_value());
        }
    }
    return answers;
}

// One entry of a list of keys: the keys' names ("S or Q") and what they do.
struct KeyEntry {
    std::string keys;
    std::string what;
};

std::string trimmed(const std::string& text) {
    return std::regex_replace(text, std::regex(R"(^\s+|\s+$)"), "");
}

std::vector<KeyEntry> helpKeys(const std::string& usage) {
    std::vector<KeyEntry> entries;
    // Two spaces, the keys, a gap of at least two spaces, then the text. The keys end at the first
    // such gap, so in "  S or Q   Leave" the single spaces stay inside "S or Q".
    const std::regex entry(R"(^  (\S(?:.*?\S)?)  +(\S.*)$)");
    // Four or more spaces mark a continuation. The entry pattern wants a visible character right
    // after two spaces, so no line fits both.
    const std::regex more(R"(^ {4,}(\S.*)$)");
    std::string line;
    std::istringstream lines(section(usage, "Keys:", "\n"));
    while (std::getline(lines, line)) {
        std::smatch match;
        // The check for entries keeps back() from being called on an empty vector; a continuation
        // before the first entry is dropped.
        if (std::regex_match(line, match, more) && !entries.empty()) {
            entries.back().what += " " + match[1].str();
        } else if (std::regex_match(line, match, entry)) {
            entries.push_back({match[1], match[2]});
        }
    }
    return entries;
}

std::vector<KeyEntry> readmeKeys(const std::string& readme) {
    std::vector<KeyEntry> entries;
    std::istringstream lines(section(readme, "## How to play", "## "));
    std::string line;
    // Fits table rows of exactly two cells and leaves out the spaces around each cell's text.
    const std::regex row(R"(^\| *([^|]+?) *\| *([^|]+?) *\|$)");
    while (std::getline(lines, line)) {
        std::smatch match;
        // Skips the table's heading and the rule of hyphens below it.
        if (std::regex_match(line, match, row) && match[1] != "Key" &&
            !match[1].str().starts_with("---")) {
            // Backquotes go, so that `S` or `Q` in code style reads as S or Q, the form keysNamed
            // takes.
            entries.push_back({std::regex_replace(match[1].str(), std::regex("`"), ""), match[2]});
        }
    }
    return entries;
}

std::vector<KeyEntry> manualKeys(const std::string& manual) {
    std::vector<KeyEntry> entries;
    std::istringstream lines(section(manual, ".SH KEYS", ".SH "));
    std::string line;
    // tag says that the next line holds the keys' names, inEntry that the lines after it belong to
    // the entry. Text is added only once the tag's line has made an entry, so back() below has one
    // to return.
    bool tag = false;
    bool inEntry = false;
    while (std::getline(lines, line)) {
        if (line == ".TP") {
            tag = true;
            inEntry = true;
        } else if (line.starts_with(".PP") || line.starts_with(".SH")) {
            inEntry = false;
        } else if (tag) {
            // The tag's words, without the font request and its quotes.
            const std::string words = std::regex_replace(line, std::regex(R"(^\.BR? |")"), "");
            // .BR S " or " Q loses the request and the quotes, which leaves doubled spaces; with
            // these closed up it is "S or Q".
            entries.push_back({std::regex_replace(words, std::regex(" +"), " "), ""});
            tag = false;
        } else if (inEntry) {
            entries.back().what += line + " ";
        }
    }
    return entries;
}

KeyPlace placeOf(const KeyEntry& entry) {
    std::string what = entry.what;
    // The texts may begin with a capital. The lambda takes an unsigned char because std::tolower
    // is undefined for negative values, which bytes above 127 can be in a plain char.
    std::transform(what.begin(), what.end(), what.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::pair<const char*, KeyPlace> places[] = {
        {"at the briefing", KeyPlace::briefing},
        {"after a find", KeyPlace::find},
        {"when bankrupt", KeyPlace::bankruptcy},
        {"on the closing screen", KeyPlace::closingScreen}};
    for (const auto& [start, place] : places) {
        // Only the start of the text counts, so a list has to put the place first: "When bankrupt,
        // ..." is bankruptcy, but the same words later in the sentence are not.
        if (what.starts_with(start)) {
            return place;
        }
    }
    // An entry that opens with none of these phrases is taken as a key of the dig, including one
    // whose place is worded differently.
    return KeyPlace::dig;
}

// The keys that names such as "arrow keys", "Esc" or "S or Q" stand for; a letter in either
// case.
KeySet keysNamed(const std::string& names) {
    KeySet keys;
    std::string lower = names;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::regex separator(" or ");
    // The -1 asks for the pieces between the separators: "s or q" gives "s" and "q". The iterator
    // refers to lower and separator, so both have to outlive the loop.
    for (auto it = std::sregex_token_iterator(lower.begin(), lower.end(), separator, -1);
         it != std::sregex_token_iterator(); ++it) {
        const std::string name = trimmed(*it);
        if (name == "arrow keys") {
            for (const ScanCode arrow :
                 {ScanCode::up, ScanCode::down, ScanCode::left, ScanCode::right}) {
                keys.insert(idOf(KeyEvent::extended(arrow)));
            }
        } else if (name == "esc") {
            keys.insert(idOf(KeyEvent::control(ControlCode::escape)));
        } else if (name == "enter") {
            keys.insert(idOf(KeyEvent::control(ControlCode::enter)));
        } else if (name == "any key") {
            for (const KeyEvent key : everyKey()) {
                keys.insert(idOf(key));
            }
        } else if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0]))) {
            // The name was lowered above, so this is the small letter and the next insertion the
            // capital: "S or Q" ends up as four keys.
            keys.insert(idOf(KeyEvent::character(static_cast<std::uint8_t>(name[0]))));
            keys.insert(idOf(KeyEvent::character(
                static_cast<std::uint8_t>(std::toupper(static_cast<unsigned char>(name[0]))))));
        } else {
            // A name this function does not know fails the test instead of being passed over, so
            // new wording in a text needs a branch here.
            ADD_FAILURE() << "no key is named \"" << name << "\"";
        }
    }
    return keys;
}

// --help, the README's How to play and the manual page's KEYS list the keys that the game
// answers, each where the game answers it, and no other.
TEST(CommandLine, HelpReadmeAndManualListTheKeysTheGameAnswers) {
    // Found once and used for all three lists, since it means running the game for well over a
    // thousand key presses.
    const std::map<KeyPlace, KeyAnswers> answers = keysTheGameAnswers();
    const std::string readme = testing::readWholeFile(testing::sourceDirectory() / "README.md");
    const std::string manual = testing::readWholeFile(testing::sourceDirectory() / "app/vorna.6");
    const std::pair<const char*, std::vector<KeyEntry>> lists[] = {
        {"--help", helpKeys(std::string(usageText()))},
        {"README", readmeKeys(readme)},
        {"manual page", manualKeys(manual)}};
    for (const auto& [name, entries] : lists) {
        SCOPED_TRACE(name);
        std::map<KeyPlace, KeySet> stated;
        for (const KeyEntry& entry : entries) {
            const KeySet keys = keysNamed(entry.keys);
            // Several entries may speak of one place; their keys are joined.
            stated[placeOf(entry)].insert(keys.begin(), keys.end());
        }
        // This has to come before the loop below, where stated[place] would create the missing
        // places and make the sizes agree.
        EXPECT_EQ(stated.size(), answers.size()) << "a place whose keys the list leaves out";
        for (const auto& [place, keys] : answers) {
            // Equality checks both directions: an answered key that is not listed fails, and so
            // does a listed key that the game ignores. Keys not tried at a place are not judged,
            // which is how "any key" can stand for the closing screen.
            for (const KeyId& key : keys.tried) {
                EXPECT_EQ(stated[place].contains(key), keys.answered.contains(key))
                    << "key " << key.first << "/" << key.second << " at place "
                    << static_cast<int>(place);
            }
        }
    }
}

} // namespace
} // namespace vorna
