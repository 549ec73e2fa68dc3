#pragma once

// A game on the scripted device with the shipped sites, watched by the screen describer and
// with F1 and the review keys between the device and the console, as the program plays it.

#include "game/flow/phases.h"
#include "game/site/review_keys.h"
#include "game/site/screen_describer.h"
#include "tests/support/game_fixture.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace vorna::testing {

// The describer's lines, the assertive ones marked.
class Transcribed final : public Transcript {
public:
    struct Line {
        std::string text;
        Urgency urgency;
    };
    std::vector<Line> lines;

    void say(std::string_view line, Urgency urgency) override {
        lines.push_back({std::string(line), urgency});
    }
    std::vector<std::string> texts(std::size_t from = 0) const {
        std::vector<std::string> all;
        for (std::size_t i = from; i < lines.size(); ++i) {
            all.push_back(lines[i].text);
        }
        return all;
    }
    std::optional<Line> find(const std::string& text) const {
        const auto found = std::find_if(lines.begin(), lines.end(),
                                        [&](const Line& line) { return line.text == text; });
        return found == lines.end() ? std::nullopt : std::optional<Line>(*found);
    }
    std::size_t count(const std::string& text) const {
        return static_cast<std::size_t>(std::count_if(
            lines.begin(), lines.end(), [&](const Line& line) { return line.text == text; }));
    }
};

// The keys the game took, as a recording of the run would hold them.
class KeysTaken final : public GameObserver {
public:
    std::vector<KeyEvent> keys;
    void keyTaken(const KeyEvent& key) override { keys.push_back(key); }
};

struct ListeningGame {
    explicit ListeningGame(bool listening = true)
        : keys(device, device, listening ? &describer : nullptr) {
        copyShippedData(folder.path());
        observers.add(taken);
        observers.add(keys);
        observers.add(describer);
        watchGame(game, observers);
        device.setTimeOfDay({12, 34, 56, 78});
    }

    TemporaryFolder folder;
    ScriptedDevice device;
    Transcribed transcript;
    ScreenDescriber describer{transcript};
    ReviewKeys keys;
    Console console{{keys, keys, device, device}};
    Game game{console, folder.path()};
    KeysTaken taken;
    GameObservers observers;

    // The whole run, or std::nullopt where it still waited once the script had run out.
    std::optional<int> run() {
        try {
            return runGame(game);
        } catch (const ScriptExhausted&) {
            return std::nullopt;
        }
    }
    // One phase, told to the observers as the driver tells them as it begins.
    std::optional<Phase> runPhase(Phase phase) {
        observers.phaseBegins(game, phase);
        return resume(phase);
    }
    // The phase again over the keys scripted since, as if its wait had gone on.
    std::optional<Phase> resume(Phase phase) {
        try {
            return vorna::runPhase(game, phase);
        } catch (const ScriptExhausted&) {
            return std::nullopt;
        }
    }
    // The first expedition set up, the briefing not yet drawn.
    void setUpFirstSite() {
        for (const Phase phase :
             {Phase::startProgram, Phase::startNewGame, Phase::beginExpedition}) {
            runPhase(phase);
        }
    }
    // As far as the command loop's wait, past the briefing.
    void startAtCommandLoop() {
        setUpFirstSite();
        device.type(" ");
        runPhase(Phase::drawExpeditionScreen);
        runPhase(Phase::runCommandLoop);
    }
    void moveMarkerTo(int row, int column) {
        game.state.viewRow = static_cast<float>(row - markerRowOffset);
        game.state.viewColumn = static_cast<float>(column - markerColumnOffset);
    }
    std::string screenText(int row, int column, int length) const {
        return vorna::testing::screenText(console.screen(), row, column, length);
    }
};

} // namespace vorna::testing
