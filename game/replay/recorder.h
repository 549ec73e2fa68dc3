#pragma once

#include "game/flow/game.h"
#include "game/replay/recording.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace vorna {

// Makes the recording of a run as it goes: the seed and every key the console gives the game,
// timed by the run's clock, the digest of the game's files as the run begins and the best-game
// file as the closing tally reads it under its turn. It only watches.
class Recorder final : public GameObserver {
public:
    // `folder` is the one the game plays in; `program` the version that records.
    Recorder(Clock& clock, std::filesystem::path folder, std::string program);

    void seedTaken(double seed) override;
    void keyTaken(const KeyEvent& key) override;
    void phaseBegins(const Game& game, Phase phase) override;
    void bestGameTurnTaken(const Game& game, OwnLock turn) override;

    // The recording of the run as it stands, once `game` has run: `ended` where the run came to
    // its end (runGame returned `status`), so that its last key ended it, rather than being cut
    // short. Empty before the game took its seed.
    std::optional<Recording> recording(const Game& game, std::optional<int> status) const;

private:
    Clock& clock_;
    std::filesystem::path folder_;
    Recording recording_;
    bool seeded_ = false;
    bool tallyShown_ = false;
    std::chrono::microseconds lastKeyAt_{0};
};

// Whether the run's money is the best game now (its tally wrote it), so that the run's recording
// may become the best one kept.
bool isBestGame(const Recording& recording, const Game& game);

} // namespace vorna
