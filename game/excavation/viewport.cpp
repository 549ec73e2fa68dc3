#include "console/rounding.h"
#include "game/flow/game_rules.h"
#include "game/flow/phases.h"

namespace vorna {

namespace {

constexpr int windowTop = 4;
constexpr int windowLeft = 13;
// The marker square lies this many rows and columns past the window's origin.
constexpr int markerRowOffset = 6;
constexpr int markerColumnOffset = 27;
constexpr char fullBlock = static_cast<char>(219);

} // namespace

void drawViewport(Game& game) {
    Console& console = game.console;
    const GameState& state = game.state;
    const int viewRow = roundToInt(state.viewRow);
    const int viewColumn = roundToInt(state.viewColumn);

    console.setColors(15, 6);
    for (int i = 0; i < windowLines; ++i) {
        console.moveCursor(windowTop + i, windowLeft);
        const std::string& row = game.siteGrid.surfaceGrid[viewRow + i];
        console.writeText(std::string_view(row).substr(viewColumn - 1, windowWidth), true);
    }

    const char markerSquare =
        game.siteGrid.surfaceGrid[viewRow + markerRowOffset][viewColumn + markerColumnOffset - 1];
    if (markerSquare == fullBlock) {
        console.setColors(6, 15);
    }
    console.moveCursor(roundToInt(state.markerRow), roundToInt(state.markerColumn));
    console.writeText("+", true);

    console.setColors(15, 0);
    console.moveCursor(19, 29);
    console.writePicture("###", state.viewColumn * feetAcross, false);
    console.writeText("'", true);
    console.moveCursor(20, 29);
    console.writePicture("###", state.viewRow * feetDown, false);
    console.writeText("'", true);
}

} // namespace vorna
