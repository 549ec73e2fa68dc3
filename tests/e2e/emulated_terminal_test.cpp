// The real game on a pseudo-terminal of each terminal type in a table, in a UTF-8 locale and in
// the C locale, every byte it writes played into an independent terminal emulator (pyte, through
// tests/e2e/emulated_screens.py): after every key, once the game waits for the next, the
// emulator's screen must show the cells the game shows on the scripted device, in characters and
// colours, with the cursor where it belongs; after the game the terminal must be as it was.

#include "console/console.h"
#include "game/flow/game.h"
#include "game/site/screen_layout.h"
#include "platform/colour_map.h"
#include "platform/cp437.h"
#include "tests/e2e/game_session.h"
#include "tests/e2e/pty_process.h"
#include "tests/e2e/unattended_run.h"
#include "tests/support/game_fixture.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace vorna::e2e {
namespace {

using namespace std::chrono_literals;
using vorna::testing::ScriptedDevice;

// ---- The table --------------------------------------------------------------------------------

// What a terminal type offers, as its description says; the expected looks follow from it.
struct TerminalType {
    const char* name;
    ColourDepth depth;
    bool blinks;
    bool hidesCursor;
    bool alternateScreen;
    // The arrows in the keypad's application mode (ESC O A), which the game turns on.
    bool applicationArrows;
    // The arrows and digits from the keypad in application mode, as rxvt-unicode, st and mlterm
    // send them whatever NumLock says (ESC O x for 8, the keypad's Up).
    bool keypadKeys = false;
};

// The Linux console blinks by the game's own timer: its framebuffer shows blink as a bright
// background.
constexpr std::array<TerminalType, 12> terminalTypes = {{
    {"xterm-256color", ColourDepth::colours256, true, true, true, true},
    {"xterm", ColourDepth::colours8, true, true, true, true},
    {"xterm-color", ColourDepth::colours8, false, false, true, true},
    {"screen", ColourDepth::colours8, true, true, true, true},
    {"tmux-256color", ColourDepth::colours256, true, true, true, true},
    {"linux", ColourDepth::colours8, false, true, false, false},
    {"vt100", ColourDepth::monochrome, true, false, false, true},
    {"vt220", ColourDepth::monochrome, true, true, false, false},
    {"ansi", ColourDepth::colours8, true, false, false, false},
    {"rxvt-unicode-256color", ColourDepth::colours256, true, true, true, false, true},
    {"st-256color", ColourDepth::colours256, true, true, true, true, true},
    {"mlterm", ColourDepth::colours8, true, true, true, true, true},
}};

// ---- Keys -------------------------------------------------------------------------------------

// A key of the script: what the terminal sends, and the PC form the game gets (none for what
// is no key, such as a mouse report).
struct ScriptKey {
    std::string label;
    std::optional<KeyEvent> form;
    std::string bytes; // when empty, the bytes of `form` on the terminal
};

ScriptKey typed(char c) {
    return {std::string(1, c), KeyEvent::character(static_cast<std::uint8_t>(c)), {}};
}
ScriptKey pressed(ControlCode code, const char* label) {
    return {label, KeyEvent::control(code), {}};
}
ScriptKey arrow(ScanCode code, const char* label) {
    return {label, KeyEvent::extended(code), {}};
}

std::string bytesOn(const TerminalType& type, const ScriptKey& key) {
    if (!key.bytes.empty() || !key.form) {
        return key.bytes;
    }
    const char code = static_cast<char>(key.form->code);
    if (key.form->kind == KeyEvent::Kind::character) {
        // The keypad's digits, which type where the game asks for a number.
        if (type.keypadKeys && code >= '0' && code <= '9') {
            return std::string("\x1bO") + static_cast<char>('p' + (code - '0'));
        }
        return std::string(1, code);
    }
    const std::string introducer = type.applicationArrows || type.keypadKeys ? "\x1bO" : "\x1b[";
    // Up, Down, Right, Left: the letters of the arrow keys, or of the keypad's 8, 2, 6 and 4.
    const std::string_view letters = type.keypadKeys ? "xrvt" : "ABCD";
    switch (static_cast<ScanCode>(key.form->code)) {
    case ScanCode::up:
        return introducer + letters[0];
    case ScanCode::down:
        return introducer + letters[1];
    case ScanCode::right:
        return introducer + letters[2];
    case ScanCode::left:
        return introducer + letters[3];
    default:
        break;
    }
    throw std::logic_error("no bytes for the key " + key.label);
}

const ScriptKey up = arrow(ScanCode::up, "Up");
const ScriptKey down = arrow(ScanCode::down, "Down");
const ScriptKey left = arrow(ScanCode::left, "Left");
const ScriptKey right = arrow(ScanCode::right, "Right");
const ScriptKey enter = pressed(ControlCode::enter, "Enter");
const ScriptKey escape = pressed(ControlCode::escape, "Esc");

constexpr int chosenSite = 3;

// The briefing's J, a refused entry and site 3; at its start refused moves (a tone each), the
// three tools, mouse reports, then the way to the treasure, its find (a blinking marker) and
// the next site; Esc, and the closing screen's key.
std::vector<ScriptKey> playingScript() {
    std::vector<ScriptKey> keys = {typed('j'), typed('x'), enter, typed('0' + chosenSite),
                                   enter,      up,         left,  typed('s'),
                                   down,       typed('t'), right, typed('p')};
    keys.push_back({"mouse report", std::nullopt, "\x1b[Mspt"});
    keys.push_back({"SGR mouse report", std::nullopt, "\x1b[<0;30;12M\x1b[<0;30;12m"});
    const PlannedExpedition site = plannedExpedition(chosenSite);
    // The marker starts on grid row 7, column 28; the keys above moved it one down, one right.
    const int treasureRow = static_cast<int>(site.state.treasureRow);
    const int treasureColumn = static_cast<int>(site.state.treasureColumn);
    for (int row = 8; row < treasureRow; ++row) {
        keys.push_back(down);
    }
    for (int row = 8; row > treasureRow; --row) {
        keys.push_back(up);
    }
    for (int column = 29; column < treasureColumn; ++column) {
        keys.push_back(right);
    }
    for (int column = 29; column > treasureColumn; --column) {
        keys.push_back(left);
    }
    keys.insert(keys.end(), {typed('p'), enter, escape, typed(' ')});
    return keys;
}

// At the site prompt, refused entries until the prompt has scrolled to the last row, then
// Ctrl+C: "*Break*" and the request for a key end on row 25.
std::vector<ScriptKey> breakScript() {
    std::vector<ScriptKey> keys = {typed('j')};
    for (int entry = 0; entry < 7; ++entry) {
        keys.push_back(typed('x'));
        keys.push_back(enter);
    }
    keys.push_back(pressed(ControlCode::ctrlC, "Ctrl+C"));
    keys.push_back(typed(' '));
    return keys;
}

// ---- What the scripted device shows -----------------------------------------------------------

struct Shown {
    Screen screen{};
    CursorState cursor{};
};

// Gives the game each key only once it waits for one, noting what it showed just before.
class AnsweringKeyboard final : public Keyboard {
public:
    AnsweringKeyboard(ScriptedDevice& device, std::vector<KeyEvent> keys)
        : device_(device), keys_(std::move(keys)) {}

    std::optional<KeyEvent> nextKey(std::chrono::milliseconds timeout) override {
        if (timeout.count() == 0) {
            return std::nullopt;
        }
        if (next_ < keys_.size()) {
            before.push_back({device_.lastFrame(), device_.lastCursor()});
            return keys_[next_++];
        }
        if (timeout == noTimeLimit) {
            throw vorna::testing::ScriptExhausted();
        }
        device_.sleepFor(timeout);
        return std::nullopt;
    }
    // Nothing is typed ahead: every key waits until the game waits for one.
    void dropTypedAhead() override {}

    std::vector<Shown> before;

private:
    ScriptedDevice& device_;
    std::vector<KeyEvent> keys_;
    std::size_t next_ = 0;
};

// The screens the scripted game shows: before the first key, and after each key of the script.
struct ScriptedRun {
    std::vector<Shown> screens;
    int status = 0;
};

ScriptedRun runScripted(const std::vector<ScriptKey>& script) {
    vorna::testing::TemporaryFolder folder;
    vorna::testing::copyShippedData(folder.path());
    ScriptedDevice device;
    device.setTimeOfDay({frozenHours, 0, 0, 0});
    std::vector<KeyEvent> forms;
    for (const ScriptKey& key : script) {
        if (key.form) {
            forms.push_back(*key.form);
        }
    }
    AnsweringKeyboard keyboard(device, forms);
    Console console({device, keyboard, device, device});
    Game game(console, folder.path());
    ScriptedRun run;
    run.status = runGame(game);
    const Shown last{device.lastFrame(), device.lastCursor()};
    // Screen k of the keyboard's notes came before form k.
    std::size_t form = 0;
    run.screens.push_back(keyboard.before.at(0));
    for (const ScriptKey& key : script) {
        if (key.form) {
            ++form;
        }
        run.screens.push_back(form < keyboard.before.size() ? keyboard.before[form] : last);
    }
    return run;
}

// ---- The real game on a pseudo-terminal -------------------------------------------------------

// The game on a pseudo-terminal of its own, everything it writes kept.
class PtyGame {
public:
    PtyGame(const std::filesystem::path& folder, const TerminalType& type, bool utf8, int height,
            const std::vector<std::string>& arguments)
        : process_(commandLine(folder, arguments), options(folder, type, utf8, height)) {}

    void send(std::string_view bytes) { process_.send(bytes); }

    // Reads what the game writes until it waits for a key with every byte sent read and every
    // byte written taken; false when that does not come in time.
    bool settle() {
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        auto quietSince = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() < deadline) {
            if (process_.readSome(5)) {
                quietSince = std::chrono::steady_clock::now();
                continue;
            }
            if (process_.exitStatus()) {
                return true;
            }
            const bool quiet = std::chrono::steady_clock::now() - quietSince > 20ms;
            if (quiet && process_.unreadInput() == 0 && waitsForKey()) {
                // What the game wrote just before its wait may still be on its way through
                // the pseudo-terminal.
                if (process_.readSome(20)) {
                    quietSince = std::chrono::steady_clock::now();
                    continue;
                }
                if (waitsForKey()) {
                    return true;
                }
            }
        }
        return false;
    }

    // The exit status once the game has ended (128 + N for signal N).
    std::optional<int> waitForExit() { return process_.waitForExit(); }

    const std::string& output() const { return process_.output(); }

private:
    static std::vector<std::string> commandLine(const std::filesystem::path& folder,
                                                const std::vector<std::string>& arguments) {
        std::vector<std::string> words = {VORNA_GAME_BINARY, "--folder", folder.string()};
        words.insert(words.end(), arguments.begin(), arguments.end());
        return words;
    }

    static PtyProcess::Options options(const std::filesystem::path& folder,
                                       const TerminalType& type, bool utf8, int height) {
        PtyProcess::Options options;
        options.rows = height;
        // Its messages go elsewhere, so that the terminal holds only what the game drew.
        options.errors = (folder.parent_path() / "stderr").string();
        options.environment = {
            {"LC_ALL", std::nullopt},
            {"LC_CTYPE", std::nullopt},
            {"COLUMNS", std::nullopt},
            {"LINES", std::nullopt},
            // Every key comes in one write, so a short escape wait serves, and the wait for a
            // key stays apart from it (waitsForKey).
            {"ESCDELAY", "25"},
            {"TERM", type.name},
            {"LANG", utf8 ? "C.UTF-8" : "C"},
            {"TZ", "UTC"},
            {"FAKETIME", frozenTime},
            {"FAKETIME_DONT_FAKE_MONOTONIC", "1"},
            {"LD_PRELOAD", VORNA_FAKETIME_LIBRARY},
            {"ASAN_OPTIONS", "verify_asan_link_order=0"},
            // No audio device opens, so that each tone rings the terminal's bell.
            {"SDL_AUDIODRIVER", "none"},
        };
        return options;
    }

    // Whether the game sleeps in a wait for input without a time limit, or one as long as an
    // emulated blink's, rather than in the short wait after an Esc or in a tone's pause.
    bool waitsForKey() const {
        std::ifstream file("/proc/" + std::to_string(process_.pid()) + "/syscall");
        long number = -1;
        std::string fds;
        std::string count;
        std::string timeout;
        file >> number >> fds >> count >> timeout;
#ifdef SYS_poll
        if (number == SYS_poll) {
            const auto ms = static_cast<int>(std::stoull(timeout, nullptr, 16));
            return ms < 0 || ms > 100;
        }
#endif
        return number == SYS_ppoll;
    }

    PtyProcess process_;
};

// ---- The emulator's screens ---------------------------------------------------------------------

struct EmulatedCell {
    char32_t glyph = U' ';
    std::string foreground;
    std::string background;
    std::string flags; // b bold, r reverse, k blink
};

struct EmulatedScreen {
    std::vector<std::vector<EmulatedCell>> cells;
    int cursorRow = 0;
    int cursorColumn = 0;
    bool cursorHidden = false;
};

struct Emulation {
    EmulatedScreen before;             // the emulator's own screen before the game
    std::vector<EmulatedScreen> marks; // at each mark, then after the last byte
    std::string state;                 // the modes after the game
    std::optional<EmulatedScreen> leftBehind;
};

EmulatedScreen readScreen(std::istream& in) {
    EmulatedScreen screen;
    std::string word;
    in >> word >> screen.cursorRow >> screen.cursorColumn >> screen.cursorHidden;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line) && line != "end") {
        std::vector<EmulatedCell>& row = screen.cells.emplace_back();
        std::istringstream cells(line);
        std::string code;
        EmulatedCell cell;
        while (cells >> code >> cell.foreground >> cell.background >> cell.flags) {
            cell.glyph = static_cast<char32_t>(std::stoul(code, nullptr, 16));
            if (cell.flags == "-") {
                cell.flags.clear();
            }
            row.push_back(cell);
        }
    }
    return screen;
}

Emulation emulate(const std::filesystem::path& folder, const std::string& output,
                  const std::vector<std::size_t>& marks, int height, bool utf8) {
    std::ofstream(folder / "output", std::ios::binary) << output;
    std::ofstream markFile(folder / "marks");
    for (const std::size_t mark : marks) {
        markFile << mark << "\n";
    }
    markFile.close();
    const UnattendedResult result = runUnattended(
        {VORNA_E2E_PYTHON, VORNA_E2E_SOURCE_DIR "/tests/e2e/emulated_screens.py",
         (folder / "output").string(), (folder / "marks").string(), std::to_string(height),
         std::to_string(screenColumns), utf8 ? "utf8" : "bytes"},
        "/dev/null", {}, 120s);
    if (result.status != 0) {
        throw std::runtime_error("the emulator failed (is python3-pyte installed?): " +
                                 result.errors);
    }
    std::istringstream in(result.output);
    Emulation emulation;
    std::string word;
    in >> word;
    emulation.before = readScreen(in);
    while (in >> word) {
        if (word == "screen") {
            emulation.marks.push_back(readScreen(in));
        } else if (word == "state") {
            std::getline(in, emulation.state);
        } else if (word == "left") {
            in >> word;
            emulation.leftBehind = readScreen(in);
        }
    }
    return emulation;
}

// ---- The looks expected -------------------------------------------------------------------------

// The VT100 line-drawing glyphs, by the letter that selects them.
char32_t vt100Glyph(char letter) {
    constexpr std::array<std::pair<char, char32_t>, 12> glyphs = {{
        {'a', U'\u2592'},
        {'j', U'\u2518'},
        {'k', U'\u2510'},
        {'l', U'\u250C'},
        {'m', U'\u2514'},
        {'n', U'\u253C'},
        {'q', U'\u2500'},
        {'t', U'\u251C'},
        {'u', U'\u2524'},
        {'v', U'\u2534'},
        {'w', U'\u252C'},
        {'x', U'\u2502'},
    }};
    for (const auto& [key, glyph] : glyphs) {
        if (key == letter) {
            return glyph;
        }
    }
    return U'?';
}

char32_t expectedGlyph(std::uint8_t byte, bool utf8) {
    if (utf8) {
        return cp437ToUnicode(byte);
    }
    if (const auto letter = cp437ToAcsLetter(byte)) {
        return vt100Glyph(*letter);
    }
    return static_cast<char32_t>(cp437ToAscii(byte));
}

std::string hexColour(std::uint32_t rgb) {
    std::array<char, 8> text{};
    std::snprintf(text.data(), text.size(), "%06x", rgb);
    return text.data();
}

// The ANSI colours as pyte names them, by PC colour number (the PC numbers blue-green-cyan).
constexpr std::array<const char*, 8> ansiNames = {"black", "blue",    "green", "cyan",
                                                  "red",   "magenta", "brown", "white"};

EmulatedCell expectedLook(const TerminalType& type, Cell cell, bool utf8) {
    const int foreground = cell.attribute & 0x0F;
    const int background = (cell.attribute >> 4) & 0x07;
    EmulatedCell look;
    look.glyph = expectedGlyph(cell.character, utf8);
    switch (type.depth) {
    case ColourDepth::colours256:
    case ColourDepth::colours16:
        look.foreground = hexColour(xterm256Rgb(terminalColour(foreground)));
        look.background = hexColour(xterm256Rgb(terminalColour(background)));
        break;
    case ColourDepth::colours8:
        look.foreground = ansiNames[static_cast<std::size_t>(foreground & 7)];
        look.background = ansiNames[static_cast<std::size_t>(background)];
        look.flags += foreground >= 8 ? "b" : "";
        break;
    case ColourDepth::monochrome:
        look.foreground = "default";
        look.background = "default";
        look.flags += foreground >= 8 ? "b" : "";
        look.flags += background != 0 ? "r" : "";
        break;
    }
    if ((cell.attribute & 0x80) != 0 && type.blinks) {
        look.flags += "k";
    }
    return look;
}

std::string describe(const EmulatedCell& cell) {
    return utf8Encode(cell.glyph) + " " + cell.foreground + "/" + cell.background + " [" +
           cell.flags + "]";
}

// The game's row shown on the terminal's first: on 24 rows, row 2 while row 25 holds text.
int firstRowShown(const Screen& screen, int height) {
    if (height >= screenRows) {
        return 0;
    }
    const auto& last = screen[screenRows - 1];
    const bool text = std::any_of(last.begin(), last.end(), [](Cell cell) {
        return cell.character != ' ' && cell.character != 0 && cell.character != 255;
    });
    return text ? screenRows - height : 0;
}

// The differences between what the emulator shows and what the game shows from its row
// `first` (from 0) on, at most a few; the cursor's with `withCursor`.
std::vector<std::string> differences(const TerminalType& type, bool utf8, const Shown& expected,
                                     const EmulatedScreen& shown, int height, int first,
                                     bool withCursor = true) {
    std::vector<std::string> found;
    for (int row = 0; row < height && found.size() < 5; ++row) {
        for (int column = 0; column < screenColumns && found.size() < 5; ++column) {
            const Cell cell = expected.screen[static_cast<std::size_t>(row + first)]
                                             [static_cast<std::size_t>(column)];
            const EmulatedCell want = expectedLook(type, cell, utf8);
            EmulatedCell got =
                shown.cells.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column));
            // A blink the game shows itself leaves the cell blank half the time.
            if (!type.blinks && (cell.attribute & 0x80) != 0 && got.glyph == U' ') {
                got.glyph = want.glyph;
            }
            if (got.glyph != want.glyph || got.foreground != want.foreground ||
                got.background != want.background || got.flags != want.flags) {
                found.push_back("row " + std::to_string(row + 1) + " column " +
                                std::to_string(column + 1) + ": " + describe(got) + ", expected " +
                                describe(want));
            }
        }
    }
    if (!withCursor) {
        return found;
    }
    const CursorState& cursor = expected.cursor;
    std::string where = "hidden";
    if (cursor.visible) {
        where = std::to_string(cursor.row - 1 - first) + "," + std::to_string(cursor.column - 1);
    } else if (!type.hidesCursor) {
        where = std::to_string(height - 1) + "," + std::to_string(screenColumns - 1);
    }
    const std::string got = shown.cursorHidden ? std::string("hidden")
                                               : std::to_string(shown.cursorRow) + "," +
                                                     std::to_string(shown.cursorColumn);
    if (got != where) {
        found.push_back("cursor at " + got + ", expected " + where);
    }
    return found;
}

bool sameScreen(const EmulatedScreen& a, const EmulatedScreen& b) {
    const auto same = [](const EmulatedCell& x, const EmulatedCell& y) {
        return x.glyph == y.glyph && x.foreground == y.foreground && x.background == y.background &&
               x.flags == y.flags;
    };
    for (std::size_t row = 0; row < a.cells.size(); ++row) {
        if (!std::equal(a.cells[row].begin(), a.cells[row].end(), b.cells.at(row).begin(), same)) {
            return false;
        }
    }
    return a.cursorRow == b.cursorRow && a.cursorColumn == b.cursorColumn &&
           a.cursorHidden == b.cursorHidden;
}

// ---- The test -----------------------------------------------------------------------------------

struct EmulatorCase {
    TerminalType type;
    bool utf8;
    int height;
    bool breakAtPrompt;
};

std::string caseName(const EmulatorCase& entry) {
    std::string name = entry.type.name;
    std::erase(name, '-');
    return name + (entry.utf8 ? "Utf8" : "C") + std::to_string(entry.height) +
           (entry.breakAtPrompt ? "Break" : "");
}

void PrintTo(const EmulatorCase& entry, std::ostream* out) {
    *out << caseName(entry);
}

std::vector<EmulatorCase> emulatorCases() {
    std::vector<EmulatorCase> cases;
    for (const TerminalType& type : terminalTypes) {
        cases.push_back({type, true, screenRows, false});
        cases.push_back({type, false, screenRows, false});
    }
    for (const char* name : {"xterm-256color", "linux", "vt100"}) {
        const auto type = std::find_if(terminalTypes.begin(), terminalTypes.end(),
                                       [&](const TerminalType& t) { return t.name == name; });
        cases.push_back({*type, std::string_view(name) != "linux", screenRows - 1, true});
    }
    return cases;
}

class EmulatedTerminal : public ::testing::TestWithParam<EmulatorCase> {
protected:
    void SetUp() override {
        if (std::string_view(VORNA_FAKETIME_LIBRARY).empty()) {
            GTEST_SKIP() << "libfaketime is not installed";
        }
    }
};

TEST_P(EmulatedTerminal, EveryScreenIsTheGamesOwnAndTheTerminalIsGivenBack) {
    const EmulatorCase& entry = GetParam();
    const std::vector<ScriptKey> script = entry.breakAtPrompt ? breakScript() : playingScript();
    const ScriptedRun scripted = runScripted(script);

    GameFolder folder;
    // Without UTF-8 the tones flash the screen as well as ringing the bell.
    const std::vector<std::string> arguments =
        entry.utf8 ? std::vector<std::string>{} : std::vector<std::string>{"--visual-bell"};
    std::vector<std::size_t> marks;
    std::optional<int> status;
    std::string output;
    {
        PtyGame game(folder.game(), entry.type, entry.utf8, entry.height, arguments);
        ASSERT_TRUE(game.settle()) << "the game never waited for its first key";
        marks.push_back(game.output().size());
        for (const ScriptKey& key : script) {
            game.send(bytesOn(entry.type, key));
            ASSERT_TRUE(game.settle()) << "no wait for a key after " << key.label;
            marks.push_back(game.output().size());
        }
        status = game.waitForExit();
        output = game.output();
    }
    EXPECT_EQ(status, scripted.status);

    const Emulation emulation = emulate(folder.root(), output, marks, entry.height, entry.utf8);
    ASSERT_EQ(emulation.marks.size(), script.size() + 2);
    // The last key ends the game: what follows it is checked below.
    for (std::size_t at = 0; at < script.size(); ++at) {
        const Shown& expected = scripted.screens[at];
        const std::vector<std::string> found =
            differences(entry.type, entry.utf8, expected, emulation.marks[at], entry.height,
                        firstRowShown(expected.screen, entry.height));
        EXPECT_TRUE(found.empty())
            << "after " << at << " keys (" << (at == 0 ? "start" : script[at - 1].label)
            << "): " << ::testing::PrintToString(found);
    }

    // Afterwards: no mouse reporting, no attributes, no line-drawing set, wrapping on.
    EXPECT_EQ(emulation.state, " autowrap=1 mouse=off attributes=default charset=0 reverse=0");
    // The game's last screen, as the terminal keeps it: the cursor shown where the game's
    // cursor was; a cursor on a row 25 that 24 rows do not show is reached by scrolling up.
    const Shown& last = scripted.screens.back();
    int first = firstRowShown(last.screen, entry.height);
    // The row scrolled in is blank in whatever colours the terminal gives it.
    int rowsKept = entry.height;
    if (last.cursor.row - 1 - first == entry.height) {
        ++first;
        --rowsKept;
    }
    const EmulatedScreen& after = emulation.marks.back();
    const EmulatedScreen* kept = &after;
    if (entry.type.alternateScreen) {
        // The player's earlier screen comes back; the game's closing screen was left behind.
        EXPECT_TRUE(sameScreen(after, emulation.before)) << "the earlier screen is not back";
        ASSERT_TRUE(emulation.leftBehind.has_value());
        kept = &*emulation.leftBehind;
    }
    const std::vector<std::string> found =
        differences(entry.type, entry.utf8, last, *kept, rowsKept, first, false);
    EXPECT_TRUE(found.empty()) << "the last screen: " << ::testing::PrintToString(found);
    EXPECT_FALSE(kept->cursorHidden);
    EXPECT_EQ(std::pair(kept->cursorRow, kept->cursorColumn),
              std::pair(last.cursor.row - 1 - first, last.cursor.column - 1));
}

INSTANTIATE_TEST_SUITE_P(Types, EmulatedTerminal, ::testing::ValuesIn(emulatorCases()),
                         [](const auto& info) { return caseName(info.param); });

} // namespace
} // namespace vorna::e2e
