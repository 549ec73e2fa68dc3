#include "game/replay/recorder.h"

#include "game/replay/game_files.h"

#include <utility>

namespace vorna {

Recorder::Recorder(Clock& clock, std::filesystem::path folder, std::string program)
    : clock_(clock), folder_(std::move(folder)) {
    recording_.program = std::move(program);
}

void Recorder::seedTaken(double seed) {
    const auto time = timeOfDayOfSeed(seed);
    seeded_ = time.has_value();
    if (time) {
        recording_.seed = *time;
    }
    lastKeyAt_ = clock_.now();
}

void Recorder::keyTaken(const KeyEvent& key) {
    const std::chrono::microseconds now = clock_.now();
    const auto since = std::chrono::round<std::chrono::milliseconds>(now - lastKeyAt_);
    recording_.keys.push_back({key, std::max(since, std::chrono::milliseconds{0})});
    lastKeyAt_ = now;
}

void Recorder::phaseBegins(const Game&, Phase phase) {
    switch (phase) {
    case Phase::startProgram:
        recording_.files = GameFiles::readFrom(folder_).digest();
        break;
    case Phase::showFinalTally:
        // What the tally will read where its turn never comes (it then stops on a fatal error).
        recording_.bestGameFile = fileStateIn(folder_, bestGameFileName);
        tallyShown_ = true;
        break;
    default:
        break;
    }
}

// What the tally reads, so that a replay shows the same best game: another game ending
// meanwhile may have stored a better one, and the page's storage is read back only now.
void Recorder::bestGameTurnTaken(const Game&, OwnLock turn) {
    recording_.bestGameFile = fileStateIn(folder_, bestGameFileName, turn);
}

std::optional<Recording> Recorder::recording(const Game& game, std::optional<int> status) const {
    if (!seeded_) {
        return std::nullopt;
    }
    Recording recording = recording_;
    recording.endedByLastKey = status.has_value() && !recording.keys.empty();
    // Only a tally that went through shows the money the game ended with.
    if (tallyShown_ && status == 0) {
        recording.wealth = game.state.wealth;
    }
    return recording;
}

bool isBestGame(const Recording& recording, const Game& game) {
    return recording.wealth && *recording.wealth >= game.state.bestWealth;
}

} // namespace vorna
