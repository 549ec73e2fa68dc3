// web_reference: what the web page must show, from the game itself on the scripted device, for
// the browser tests (tests/web/*.py).
//   web_reference glyphs             the glyph table: 256 lines of 16 bytes in hex
//   web_reference script NAME        a key script, one step a line ("press KEY" or "answer KEY",
//                                    the latter pressed only once the game has waited a while)
//   web_reference screens [TOP] < SCRIPT
//                                    after each number of the script's steps from 0 on, the
//                                    screen the page shows: "screen N", then "cursor ROW COLUMN
//                                    VISIBLE" and 25 lines of 80 cells, character and attribute
//                                    in hex; then the tones of the whole script ("tone HZ US"),
//                                    and "top TEXT", what the best-game file holds at its end;
//                                    TOP is what it holds before the first game
//   web_reference recording NAME     the recording of the tests called NAME (a script of
//                                    tests/e2e/replays, or ten_sites), as the page takes it
//   web_reference replay-screens < RECORDING
//                                    "refused" where the page's files are not the recording's;
//                                    else the screen the page shows at each key of its replay,
//                                    as `screens` gives them, then "top TEXT", what the best-game
//                                    file holds once a game has taken all of its keys
// Games follow one another as in the page: after one ends, the page shows its final screen and
// the next key starts a new game. The time of day stands at noon, the shipped files are played.
#include "console/console.h"
#include "game/flow/game.h"
#include "game/flow/phases.h"
#include "game/replay/game_files.h"
#include "game/site/screen_layout.h"
#include "platform/window/glyphs.h"
#include "tests/support/game_fixture.h"
#include "tests/support/recorded_games.h"
#include "tests/support/scripted_device.h"

#include <cstdio>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using vorna::ControlCode;
using vorna::KeyEvent;
using vorna::ScanCode;

constexpr vorna::TimeOfDay noon{12, 0, 0, 0};

struct Step {
    bool answer = false; // pressed only once the game has waited
    std::string key;
};

using Script = std::vector<Step>;

const std::map<std::string, KeyEvent>& namedKeys() {
    static const std::map<std::string, KeyEvent> keys = {
        {"Up", KeyEvent::extended(ScanCode::up)},
        {"Down", KeyEvent::extended(ScanCode::down)},
        {"Left", KeyEvent::extended(ScanCode::left)},
        {"Right", KeyEvent::extended(ScanCode::right)},
        {"Enter", KeyEvent::control(ControlCode::enter)},
        {"Escape", KeyEvent::control(ControlCode::escape)},
        {"Backspace", KeyEvent::control(ControlCode::backspace)},
        {"Space", KeyEvent::character(' ')},
        {"Tab", KeyEvent::control(ControlCode::tab)},
        {"Ctrl+C", KeyEvent::control(ControlCode::ctrlC)},
    };
    return keys;
}

KeyEvent keyOf(const std::string& name) {
    const auto found = namedKeys().find(name);
    if (found != namedKeys().end()) {
        return found->second;
    }
    if (name.size() == 1) {
        return KeyEvent::character(static_cast<std::uint8_t>(name[0]));
    }
    throw std::runtime_error("no such key: " + name);
}

// The page's games on one scripted device, as app/web_main.cpp plays them.
class Page {
public:
    explicit Page(const std::string& top) {
        vorna::testing::copyShippedData(folder_.path());
        if (!top.empty()) {
            folder_.writeFile("VORNA.TOP", top + "\r\n");
        }
        device_.setTimeOfDay(noon);
    }

    // Plays `script` to its end: the screen shown then. state() is the game's at that point,
    // or at its end where the page waits for a key.
    vorna::Screen play(const Script& script) {
        run(script);
        return device_.lastFrame();
    }

    const vorna::CursorState& cursor() const { return device_.lastCursor(); }
    const std::vector<vorna::testing::ScriptedDevice::Tone>& tones() const {
        return device_.tones();
    }
    std::string top() const { return folder_.readFile("VORNA.TOP"); }

    const vorna::GameState& state() const { return state_; }

private:
    void run(const Script& script) {
        for (const Step& step : script) {
            if (step.answer) {
                if (step.key.size() != 1 && step.key != "Space") {
                    throw std::runtime_error("only characters are answered: " + step.key);
                }
                device_.answer(step.key == "Space" ? " " : step.key);
            } else {
                device_.press(keyOf(step.key));
            }
        }
        for (;;) {
            vorna::Console console(device_.devices());
            vorna::Game game(console, folder_.path());
            try {
                vorna::runGame(game);
            } catch (const vorna::testing::ScriptExhausted&) {
                state_ = game.state;
                return;
            }
            state_ = game.state;
            console.flushKeys();
            try {
                device_.nextKey(vorna::noTimeLimit);
            } catch (const vorna::testing::ScriptExhausted&) {
                return;
            }
        }
    }

    vorna::testing::TemporaryFolder folder_;
    vorna::testing::ScriptedDevice device_;
    vorna::GameState state_;
};

// The state of the game once `script` has been played.
vorna::GameState stateAfter(const Script& script) {
    Page page("");
    page.play(script);
    return page.state();
}

void add(Script& script, const std::string& key, int times = 1) {
    for (int i = 0; i < times; ++i) {
        script.push_back({false, key});
    }
}

// Arrows from the marker's square to the treasure's.
void walkToTreasure(Script& script) {
    const vorna::GameState state = stateAfter(script);
    const int rowSteps =
        static_cast<int>(state.treasureRow - state.viewRow) - vorna::markerRowOffset;
    const int columnSteps =
        static_cast<int>(state.treasureColumn - state.viewColumn) - vorna::markerColumnOffset;
    add(script, rowSteps < 0 ? "Up" : "Down", std::abs(rowSteps));
    add(script, columnSteps < 0 ? "Left" : "Right", std::abs(columnSteps));
}

// Through the briefing into a bankruptcy, a new game, the site selection, every tool, a find,
// the next site and the closing tally; then a new game, broken off at the site number.
Script parityScript() {
    Script script;
    add(script, "Space");
    // 26 full trenches on fresh ground cost $25,272: the last one empties the money.
    add(script, "Right", 13);
    for (int trench = 0; trench < 26; ++trench) {
        add(script, "t");
        add(script, "Down");
    }
    add(script, "s");
    // The briefing comes again for the site chosen; a key starts it.
    for (const char* key : {"j", "2", "Backspace", "1", "Enter", "Space"}) {
        add(script, key);
    }
    for (const char* key : {"s", "Right", "Right", "t", "Down", "Down", "p", "p", "Up"}) {
        add(script, key);
    }
    walkToTreasure(script);
    add(script, "p");
    add(script, "Enter");
    add(script, "Escape");
    add(script, "Space"); // the closing screen's key ends the game
    // The page's key that starts the next game, once the page waits for it: keys typed before
    // do not start it.
    script.push_back({true, "Space"});
    for (const char* key : {"j", "1", "Ctrl+C"}) {
        add(script, key);
    }
    // The report's key, once it has paused; then the page's.
    script.push_back({true, "Space"});
    script.push_back({true, "Space"});
    return script;
}

// A site played to its find with the touch keys' keys alone.
Script touchScript() {
    Script script;
    for (const char* key : {"j", "3", "Enter", "Enter", "s", "Right", "t", "Down", "p"}) {
        add(script, key);
    }
    walkToTreasure(script);
    add(script, "p");
    return script;
}

// A game ended at once: the closing screen shows the best game.
Script closingScript() {
    Script script;
    add(script, "Escape");
    add(script, "Escape");
    return script;
}

// Moves and tools typed faster than the game reads them.
Script burstScript() {
    Script script;
    add(script, "Space");
    for (const char* key : {"Right", "Right", "Right", "s", "Down", "Down", "t", "Right", "p"}) {
        add(script, key, 3);
    }
    return script;
}

const std::map<std::string, Script (*)()> scripts = {
    {"parity", parityScript},
    {"touch", touchScript},
    {"closing", closingScript},
    {"burst", burstScript},
};

Script readScript(std::istream& in) {
    Script script;
    std::string kind;
    std::string key;
    while (in >> kind >> key) {
        if (kind != "press" && kind != "answer") {
            throw std::runtime_error("not a step: " + kind);
        }
        script.push_back({kind == "answer", key});
    }
    return script;
}

void printScreen(std::size_t steps, const vorna::Screen& screen, const vorna::CursorState& cursor) {
    std::printf("screen %zu\n", steps);
    std::printf("cursor %d %d %d\n", cursor.row, cursor.column, cursor.visible ? 1 : 0);
    for (const auto& row : screen) {
        for (const vorna::Cell& cell : row) {
            std::printf("%02X%02X", cell.character, cell.attribute);
        }
        std::printf("\n");
    }
}

// The screens of a recording's replay in the page, on the page's own files.
int replayScreens(std::istream& in) {
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const vorna::Recording recording = vorna::parseRecording(text);
    vorna::testing::TemporaryFolder folder;
    vorna::testing::copyShippedData(folder.path());
    if (vorna::GameFiles::readFrom(folder.path()).digest() != recording.files) {
        std::printf("refused\n");
        return 0;
    }
    vorna::putFileState(folder.path() / "VORNA.TOP",
                        recording.bestGameFile.value_or(vorna::FileState{}));
    std::vector<vorna::CursorState> cursors;
    const std::vector<vorna::Screen> shown =
        vorna::testing::screensAtEachKey(folder.path(), recording, &cursors);
    for (std::size_t keys = 0; keys < shown.size(); ++keys) {
        printScreen(keys, shown[keys], cursors[keys]);
    }
    std::vector<KeyEvent> keys;
    for (const vorna::RecordedKey& key : recording.keys) {
        keys.push_back(key.key);
    }
    vorna::testing::screensAtEachKey(folder.path(), recording.seed, keys);
    std::string best = folder.readFile("VORNA.TOP");
    while (!best.empty() && (best.back() == '\n' || best.back() == '\r')) {
        best.pop_back();
    }
    std::printf("top %s\n", best.c_str());
    return 0;
}

int run(const std::vector<std::string>& arguments) {
    if (arguments.size() == 1 && arguments[0] == "glyphs") {
        for (const vorna::Glyph& glyph : vorna::pcGlyphs()) {
            for (const std::uint8_t row : glyph) {
                std::printf("%02X", row);
            }
            std::printf("\n");
        }
        return 0;
    }
    if (arguments.size() == 2 && arguments[0] == "script" && scripts.count(arguments[1]) == 1) {
        for (const Step& step : scripts.at(arguments[1])()) {
            std::printf("%s %s\n", step.answer ? "answer" : "press", step.key.c_str());
        }
        return 0;
    }
    if ((arguments.size() == 1 || arguments.size() == 2) && arguments[0] == "screens") {
        const std::string top = arguments.size() == 2 ? arguments[1] : "";
        const Script script = readScript(std::cin);
        for (std::size_t steps = 0; steps <= script.size(); ++steps) {
            Page page(top);
            const vorna::Screen screen = page.play(Script(script.begin(), script.begin() + steps));
            printScreen(steps, screen, page.cursor());
        }
        Page page(top);
        page.play(script);
        for (const auto& tone : page.tones()) {
            std::printf("tone %d %lld\n", tone.frequencyHz,
                        static_cast<long long>(tone.duration.count()));
        }
        std::string best = page.top();
        while (!best.empty() && (best.back() == '\n' || best.back() == '\r')) {
            best.pop_back();
        }
        std::printf("top %s\n", best.c_str());
        return 0;
    }
    if (arguments.size() == 2 && arguments[0] == "recording") {
        vorna::testing::TemporaryFolder folder;
        std::cout << vorna::formatRecording(
            vorna::testing::testRecording(arguments[1], folder.path()));
        return 0;
    }
    if (arguments.size() == 1 && arguments[0] == "replay-screens") {
        return replayScreens(std::cin);
    }
    std::cerr << "usage: web_reference glyphs | script parity|touch|closing|burst"
                 " | screens [TOP] < SCRIPT | recording NAME | replay-screens < RECORDING\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return run({argv + 1, argv + argc});
    } catch (const std::exception& error) {
        std::cerr << "web_reference: " << error.what() << '\n';
        return 1;
    }
}
