/*
 * Plays whole games on a scripted device, for tests that compare replays with the game itself, and
 * returns their screens or a recording. The keys come from a fixed list or from an autopilot that
 * works them out from the game's state. With a fixed list, the keys running out is a normal way to
 * stop, so ScriptExhausted is caught and the recording then carries no exit status. Key times are
 * set evenly after the game. The remaining functions build what a replay should show at a given
 * point and tell where two screens differ.
 */
#include "tests/support/recorded_games.h"

#include "console/rounding.h"
#include "game/flow/game.h"
#include "game/replay/game_files.h"
#include "game/replay/recorder.h"
#include "game/site/screen_layout.h"
#include "tests/support/game_fixture.h"
#include "tests/support/replay_script.h"
#include "tests/support/scripted_device.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <stdexcept>

namespace vorna::testing {

namespace {

// Gives the keys one at each wait for a key, noting the screen shown then.
class KeysAtWaits final : public Keyboard {
public:
    KeysAtWaits(const ScriptedDevice& device, const std::vector<KeyEvent>& keys)
        : device_(device), keys_(keys) {}

    std::optional<KeyEvent> nextKey(std::chrono::milliseconds timeout) override {
        // A read that doesn't wait gets no key and notes no screen, so polls can't shift the count
        // of screens against the count of keys.
        if (timeout <= std::chrono::milliseconds::zero()) {
            return std::nullopt;
        }
        // Noted before the check for the end of the keys, so the wait that finds none left counts
        // too: a game still running after 3 keys leaves screens[0] to screens[3].
        screens.push_back(device_.lastFrame());
        cursors.push_back(device_.lastCursor());
        if (next_ == keys_.size()) {
            throw ScriptExhausted();
        }
        return keys_[next_++];
    }
    void dropTypedAhead() override {}

    std::vector<Screen> screens;
    std::vector<CursorState> cursors;

private:
    // Both references must outlive this object, and the device must be the one the game draws on,
    // or the frames noted would not be the game's.
    const ScriptedDevice& device_;
    const std::vector<KeyEvent>& keys_;
    std::size_t next_ = 0;
};

// Plays the shipped sites one after another as a player who knows where the treasure lies.
class Autopilot final : public Keyboard, public GameObserver {
public:
    std::optional<KeyEvent> nextKey(std::chrono::milliseconds timeout) override {
        if (timeout <= std::chrono::milliseconds::zero()) {
            return std::nullopt;
        }
        // Planning waits until a key is wanted, so it sees the state as it is then. A phase that
        // uses up its keys and asks again gets a new plan, and each plan holds at least one key,
        // which front() relies on.
        if (plan_.empty()) {
            plan();
        }
        const KeyEvent key = plan_.front();
        plan_.pop_front();
        return key;
    }
    void dropTypedAhead() override {}
    void phaseBegins(const Game& game, Phase phase) override {
        // The autopilot must be watching before the game runs: planExpedition reads the state
        // through this pointer, which is null until a phase begins. Keys left over from the phase
        // before are dropped, as they would answer the wrong questions.
        game_ = &game;
        phase_ = phase;
        plan_.clear();
    }

private:
    void add(KeyEvent key, int times = 1) {
        for (int i = 0; i < times; ++i) {
            plan_.push_back(key);
        }
    }
    void add(std::string_view characters) {
        for (const char c : characters) {
            add(KeyEvent::character(static_cast<std::uint8_t>(c)));
        }
    }

    void plan() {
        switch (phase_) {
        case Phase::drawExpeditionScreen:
            // The briefing: the starting site is chosen the first time, the second starts it.
            add(briefings_++ == 0 ? "j" : " ");
            break;
        case Phase::selectSite:
            add("x");
            add(KeyEvent::control(ControlCode::enter));
            add("1");
            add(KeyEvent::control(ControlCode::enter));
            break;
        case Phase::runCommandLoop:
            planExpedition();
            break;
        case Phase::findTreasure:
            add("h");
            add(KeyEvent::control(ControlCode::enter));
            break;
        default:
            add(" ");
            break;
        }
    }

    // Refused moves at the corner, the arrows to the treasure with a block, a trench and a
    // probe on the way, a key that only redraws, and the probe that finds it.
    void planExpedition() {
        const GameState& state = game_->state;
        // The marker stands at a fixed offset from the window's corner, so the distance is the
        // treasure's square less both. With a treasure row of 12, a view row of 3 and an offset of
        // 4, it would be 12 - (3 + 4) = 5 rows.
        const int rows =
            roundToInt(state.treasureRow) - (roundToInt(state.viewRow) + markerRowOffset);
        const int columns =
            roundToInt(state.treasureColumn) - (roundToInt(state.viewColumn) + markerColumnOffset);
        // The two keys are named for positive distances; a negative one turns them into up and
        // left, and the counts below use absolute values.
        const KeyEvent down = KeyEvent::extended(rows < 0 ? ScanCode::up : ScanCode::down);
        const KeyEvent right = KeyEvent::extended(columns < 0 ? ScanCode::left : ScanCode::right);
        // The distances above were taken before these two moves. The walk ends on the treasure
        // only if both are refused, since nothing makes up for a square moved here.
        add(KeyEvent::extended(ScanCode::up));
        add(KeyEvent::extended(ScanCode::left));
        add(down, std::abs(rows) / 2);
        add("s");
        add(right, std::abs(columns) / 2);
        add("t");
        // The rest is found by subtraction because the half is rounded down: 5 rows are walked as
        // 2 and then 3. A distance of 0 adds no keys in either part.
        add(down, std::abs(rows) - std::abs(rows) / 2);
        add("P");
        add(KeyEvent::extended(ScanCode::insert));
        add(right, std::abs(columns) - std::abs(columns) / 2);
        add("p");
    }

    const Game* game_ = nullptr;
    Phase phase_ = Phase::startProgram;
    // Counts the plans made at the briefing over the whole game. It isn't cleared when a phase
    // begins, so the site is chosen only once.
    int briefings_ = 0;
    std::deque<KeyEvent> plan_;
};

// Gives every key the same time since the one before.
void spaceKeys(Recording& recording, std::chrono::milliseconds between) {
    // The first key gets the time as well, so 100 keys at 40 ms add up to 4 seconds.
    for (RecordedKey& key : recording.keys) {
        key.sincePrevious = between;
    }
}

// The status is empty for a game that stopped because its keys ran out. A missing recording
// becomes an exception, so callers can use the result without a check.
Recording recorded(const Recorder& recorder, const Game& game, std::optional<int> status) {
    const std::optional<Recording> recording = recorder.recording(game, status);
    if (!recording) {
        throw std::logic_error("the game took no seed");
    }
    return *recording;
}

} // namespace

std::vector<Screen> screensAtEachKey(const std::filesystem::path& folder, TimeOfDay seed,
                                     const std::vector<KeyEvent>& keys,
                                     std::vector<CursorState>* cursors) {
    ScriptedDevice device;
    device.setTimeOfDay(seed);
    KeysAtWaits keyboard(device, keys);
    // The device serves for everything but the keyboard; its own key script stays empty and
    // unasked.
    Console console({device, keyboard, device, device});
    Game game(console, folder);
    // The screens noted so far are the result whether the program ended or the keys did. Other
    // exceptions go on to the test.
    try {
        runGame(game);
    } catch (const ScriptExhausted&) {
    }
    if (cursors != nullptr) {
        *cursors = keyboard.cursors;
    }
    return keyboard.screens;
}

std::vector<Screen> screensAtEachKey(const std::filesystem::path& folder,
                                     const Recording& recording,
                                     std::vector<CursorState>* cursors) {
    std::vector<KeyEvent> keys;
    // The playable keys are the first ones of the recording, so the index of a screen is also the
    // number of keys a replay has played when it shows it.
    for (std::size_t i = 0; i < recording.playableKeys(); ++i) {
        keys.push_back(recording.keys[i].key);
    }
    return screensAtEachKey(folder, recording.seed, keys, cursors);
}

Recording recordGame(const std::filesystem::path& folder, TimeOfDay seed,
                     const std::vector<KeyEvent>& keys, std::chrono::milliseconds between) {
    ScriptedDevice device;
    device.setTimeOfDay(seed);
    for (const KeyEvent& key : keys) {
        // Given as answers, the keys are taken only by reads that wait, and a flush leaves them
        // alone, where a typed key would make it throw.
        device.answer(key);
    }
    Console console(device.devices());
    Game game(console, folder);
    Recorder recorder(device, folder, "test");
    // The recorder has to be watching before the game starts, or it would miss the beginning.
    watchGame(game, recorder);
    std::optional<int> status;
    try {
        status = runGame(game);
    } catch (const ScriptExhausted&) {
    }
    Recording recording = recorded(recorder, game, status);
    spaceKeys(recording, between);
    return recording;
}

Recording recordScript(const std::string& name, const std::filesystem::path& folder) {
    copyShippedData(folder);
    std::vector<KeyEvent> keys;
    // The folder is fully prepared before the game runs, because the keys are only collected here.
    // Steps that neither prepare files nor press keys have no effect.
    for (const ReplayStep& step : readReplay(name)) {
        if (step.step == "top") {
            putFileState(folder / "VORNA.TOP", FileState::readableWith(step.argument + "\r\n"));
        } else if (step.step == "remove") {
            // Removing a file that isn't there is no error.
            std::filesystem::remove(folder / step.argument);
        }
        for (const KeyEvent& key : keysOfStep(step)) {
            keys.push_back(key);
        }
    }
    return recordGame(folder, noon, keys);
}

ReplayStanding pausedAt(const Recording& recording, std::size_t keys) {
    ReplayStanding standing;
    standing.played = keys;
    standing.playable = recording.playableKeys();
    standing.speedStep = recordedSpeedStep;
    standing.paused = true;
    // First `at` collects the time of the keys played and `length` that of the others; adding `at`
    // afterwards makes `length` the whole. With 5 keys of 100 ms and 2 played, `at` is 200 ms and
    // `length` goes from 300 to 500 ms.
    for (std::size_t key = 0; key < standing.playable; ++key) {
        (key < keys ? standing.at : standing.length) += recording.keys[key].sincePrevious;
    }
    standing.length += standing.at;
    return standing;
}

Screen shownByReplay(Screen game, const ReplayStanding& standing) {
    // The row must have a character for each screen column, as the loop reads that many. The
    // screen was passed by value, so the caller's own stays as it was.
    const std::string row = replayStatusRow(standing);
    for (int column = 0; column < screenColumns; ++column) {
        game[screenRows - 1][column] = {static_cast<std::uint8_t>(row[column]),
                                        replayStatusAttribute};
    }
    return game;
}

std::string screenDifference(const Screen& shown, const Screen& expected) {
    // Character and attribute are both given in hex, so that unprintable characters can be told
    // apart: an X with attribute 4E reads "58 4E".
    const auto cellText = [](const Cell& cell) {
        std::array<char, 16> text{};
        std::snprintf(text.data(), text.size(), "%02X %02X", cell.character, cell.attribute);
        return std::string(text.data());
    };
    for (int row = 0; row < screenRows; ++row) {
        for (int column = 0; column < screenColumns; ++column) {
            const Cell& is = shown[row][column];
            const Cell& was = expected[row][column];
            if (!(is == was)) {
                // The loops count from 0, while the message and screenText count rows and columns
                // from 1.
                return "row " + std::to_string(row + 1) + ", column " + std::to_string(column + 1) +
                       ": " + cellText(is) + " where " + cellText(was) + " was expected; row " +
                       std::to_string(row + 1) + " reads '" +
                       screenText(shown, row + 1, 1, screenColumns) + "' for '" +
                       screenText(expected, row + 1, 1, screenColumns) + "'";
            }
        }
    }
    return {};
}

Recording testRecording(const std::string& name, const std::filesystem::path& folder) {
    if (name == "ten_sites") {
        // The kept recording is only read, not played, but the folder still gets the shipped data,
        // ready for a replay.
        copyShippedData(folder);
        return parseRecording(readWholeFile(replayFolder() / tenSitesRecordingName));
    }
    return recordScript(name, folder);
}

Recording tenSitesGame(const std::filesystem::path& folder) {
    copyShippedData(folder);
    ScriptedDevice device;
    device.setTimeOfDay(noon);
    Autopilot autopilot;
    Console console({device, autopilot, device, device});
    Game game(console, folder);
    Recorder recorder(device, folder, "1.0.0");
    GameObservers observers;
    observers.add(autopilot);
    observers.add(recorder);
    watchGame(game, observers);
    // The autopilot never runs out of keys, so no ScriptExhausted is expected here and the game
    // has to end by itself.
    const int status = runGame(game);
    // The expedition number stands one past the ten sites after the last find, so 11 with status 0
    // shows that all of them were played.
    if (status != 0 || game.state.expedition != 11) {
        throw std::logic_error("the ten sites' game did not come to its end");
    }
    Recording recording = recorded(recorder, game, status);
    spaceKeys(recording, std::chrono::milliseconds{40});
    return recording;
}

} // namespace vorna::testing
