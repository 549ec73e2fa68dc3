#pragma once

#include "game/flow/game.h"

#include <cstdint>
#include <optional>

namespace vorna {

// Phases: each does its step of the game and names the next one.
Phase startProgram(Game& game);
Phase startNewGame(Game& game);
Phase beginExpedition(Game& game);
Phase drawExpeditionScreen(Game& game);
Phase selectSite(Game& game);
Phase runCommandLoop(Game& game);
Phase findTreasure(Game& game);
Phase declareBankruptcy(Game& game);
Phase showFinalTally(Game& game);

// Operations inside a phase. Those that can end the phase return the next phase when they do.
std::optional<Phase> showBriefing(Game& game);
void drawScreenTemplate(Game& game);
// Writes 56 blanks over each row of the site window in the current colours.
void blankSiteWindow(Game& game);
void drawViewport(Game& game);
std::optional<Phase> digBlock(Game& game);
std::optional<Phase> digTrench(Game& game);
std::optional<Phase> probeSquare(Game& game);
void uncoverSquare(Game& game, int row, int column);
std::optional<Phase> chargeWork(Game& game);
void playRefusalTone(Game& game);

// A square of the site grid, row and column from 1.
struct GridSquare {
    int row;
    int column;
};

// The square under the marker: the window's origin and the marker's place in the window.
GridSquare markerSquare(const GameState& state);

// Where the plan mark goes for a treasure `rowsDown` rows below the plan's top edge and
// `columnsAcross` columns right of its left edge: the panel row (from 1) and the column offset
// (from 0) of its sign.
struct PlanMarkOffsets {
    std::int16_t row;
    std::int16_t column;
};
PlanMarkOffsets planMarkOffsets(float rowsDown, float columnsAcross);

} // namespace vorna
