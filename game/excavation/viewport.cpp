/*
 * Repaints the visible window of the site from the surface grid, lays the marker over it and
 * writes the position readout in feet, leaving the colours white on black.
 */
#include "console/rounding.h"
#include "game/flow/game_rules.h"
#include "game/flow/phases.h"
#include "game/site/screen_layout.h"

namespace vorna {

void drawViewport(Game& game) {
    Console& console = game.console;
    const GameState& state = game.state;
    const int viewRow = roundToInt(state.viewRow);
    const int viewColumn = roundToInt(state.viewColumn);

    console.setColors(white, brown);
    for (int i = 0; i < siteWindowRows; ++i) {
        console.moveCursor(siteWindowTop + i, siteWindowLeft);
        console.writeText(game.siteGrid.surfaceRun(viewRow + i, viewColumn, siteWindowColumns),
                          true);
    }

    const char markerSquare =
        game.siteGrid.surface(viewRow + markerRowOffset, viewColumn + markerColumnOffset);
    // A full block fills its cell with the foreground colour, so over one the plus sign swaps the
    // colours to stay visible.
    if (markerSquare == fullBlock) {
        console.setColors(brown, white);
    }
    console.moveCursor(roundToInt(state.markerRow), roundToInt(state.markerColumn));
    console.writeText("+", true);

    console.setColors(white, black);
    console.moveCursor(readoutAcrossRow, readoutColumn);
    // The farthest view origin a move allows, column 84 and row 33, reads 252 and 198 feet, so
    // three digits are enough.
    console.writePicture("###", state.viewColumn * feetAcross, false);
    console.writeText("'", true);
    console.moveCursor(readoutDownRow, readoutColumn);
    console.writePicture("###", state.viewRow * feetDown, false);
    console.writeText("'", true);
}

} // namespace vorna
