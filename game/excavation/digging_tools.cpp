#include "console/rounding.h"
#include "game/flow/game_rules.h"
#include "game/flow/phases.h"
#include "game/site/screen_layout.h"

namespace vorna {

namespace {

char& surfaceAt(Game& game, GridSquare square) {
    return game.siteGrid.surface(square.row, square.column);
}

// A square is uncovered when, and only when, it still shows unexcavated ground.
void digFootprint(Game& game, const Footprint& footprint) {
    game.state.squaresDug = 0;
    const GridSquare centre = markerSquare(game.state);
    for (int dr = footprint.firstRow; dr <= footprint.lastRow; ++dr) {
        for (int dc = footprint.firstColumn; dc <= footprint.lastColumn; ++dc) {
            const GridSquare square{centre.row + dr, centre.column + dc};
            if (surfaceAt(game, square) == unexcavatedGround) {
                uncoverSquare(game, square.row, square.column);
            }
        }
    }
}

bool onTreasureSquare(const GameState& state) {
    return state.viewRow == state.treasureRow - markerRowOffset &&
           state.viewColumn == state.treasureColumn - markerColumnOffset;
}

} // namespace

GridSquare markerSquare(const GameState& state) {
    return {roundToInt(state.viewRow) + markerRowOffset,
            roundToInt(state.viewColumn) + markerColumnOffset};
}

void uncoverSquare(Game& game, int row, int column) {
    game.siteGrid.surface(row, column) = game.siteGrid.buried(row, column);
    game.state.squaresDug += 1;
}

std::optional<Phase> digBlock(Game& game) {
    digFootprint(game, blockFootprint);
    return chargeWork(game);
}

std::optional<Phase> digTrench(Game& game) {
    digFootprint(game, trenchFootprint);
    return chargeWork(game);
}

// A probe marks open ground with an "o", or else uncovers unexcavated ground: the two steps
// never both act, so a square needs two probes before it shows its mark.
std::optional<Phase> probeSquare(Game& game) {
    GameState& state = game.state;
    state.squaresDug = 0;
    const GridSquare square = markerSquare(state);
    char& surface = surfaceAt(game, square);
    if (surface == openGround) {
        surface = probeMark;
        state.squaresDug = 1;
    } else if (surface == unexcavatedGround) {
        uncoverSquare(game, square.row, square.column);
    }
    if (const auto bankrupt = chargeWork(game)) {
        return bankrupt;
    }
    if (onTreasureSquare(state)) {
        return Phase::findTreasure;
    }
    if (state.squaresDug == 0) {
        playRefusalTone(game);
    }
    return std::nullopt;
}

} // namespace vorna
