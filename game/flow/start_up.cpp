/*
 * Seeds the random numbers, places the marker and loads the site and treasure tables once, then
 * sets expedition and wealth, a step that a restart after bankruptcy repeats without touching the
 * tables.
 */
#include "console/pc_keys.h"
#include "game/flow/game_rules.h"
#include "game/flow/phases.h"
#include "game/site/screen_layout.h"

namespace vorna {

Phase startProgram(Game& game) {
    GameState& state = game.state;
    game.console.seedRandom(static_cast<double>(game.console.secondsSinceMidnight()));
    state.markerRow = markerScreenRow;
    state.markerColumn = markerScreenColumn;
    state.extendedKeyPrefix = std::string(1, charOf(ControlCode::extendedKeyPrefix));
    for (int i = 1; i <= 10; ++i) {
        game.siteCodes[i] = game.dataItems.nextDataItem();
    }
    // Both lists come from one sequence of data items, so the ten codes must be taken before the
    // ten names.
    for (int i = 1; i <= 10; ++i) {
        game.treasureNames[i] = game.dataItems.nextDataItem();
    }
    return Phase::startNewGame;
}

Phase startNewGame(Game& game) {
    game.state.expedition = 1;
    game.state.wealth = startingWealth;
    return Phase::beginExpedition;
}

} // namespace vorna
