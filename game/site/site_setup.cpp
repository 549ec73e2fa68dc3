/*
 * Prepares a new expedition in fresh grids: a surface grid of unexcavated ground and a buried grid
 * that holds the site's plan at a random place, with one treasure square in it. beginExpedition
 * fixes the order: the grids are refilled before the plan is laid into them, and the site file is
 * read before its lines are used for that. Wealth and the expedition number are left alone, and
 * the number picks the site file.
 */
#include "console/rounding.h"
#include "game/flow/game_rules.h"
#include "game/flow/phases.h"
#include "game/site/screen_layout.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace vorna {

namespace {

constexpr int siteChannel = 1;
constexpr int templateChannel = 2;

// Replaces characters of a grid row in place; the row keeps its 140 characters.
void overwriteRow(std::string& row, int column, const std::string& text, std::size_t count) {
    // Columns count from 1 and must lie within the row, or the subtraction below could wrap
    // around. In a 140-character row, column 130 leaves room for 11 characters, and anything
    // beyond is dropped.
    const std::size_t start = static_cast<std::size_t>(column - 1);
    const std::size_t n = std::min({count, text.size(), row.size() - start});
    row.replace(start, n, text, 0, n);
}

void resetWork(GameState& state) {
    state.viewRow = 1;
    state.viewColumn = 1;
    state.actionUnits = 0;
    state.totalUnits = 0;
}

void buildGrids(SiteGrid& grid) {
    for (int row = 1; row <= gridRows; ++row) {
        grid.surfaceGrid[row].assign(gridColumns, outsideGround);
    }
    const std::string digArea(digAreaColumns, unexcavatedGround);
    for (int row = digAreaTop; row < digAreaTop + digAreaRows; ++row) {
        overwriteRow(grid.surfaceGrid[row], digAreaLeft, digArea, digArea.size());
    }
    grid.surface(6, 27) = datumMark;
    for (int row = 1; row <= gridRows; ++row) {
        grid.buriedGrid[row].assign(gridColumns, openGround);
    }
}

// Each field loses its filler character and keeps at most the next 78.
void readSiteFile(Game& game) {
    // The number can carry a fraction: 2.6 rounds to 3 and opens the third site's file.
    const std::string siteFileName = "VORNA." + game.siteCodes[roundToInt(game.state.expedition)];
    game.channels.openTextFile(siteFileName, siteChannel, FileMode::reading);
    for (int i = 1; i <= fileLineCount; ++i) {
        const std::string field = game.channels.readField(siteChannel, asText);
        game.siteLines[i] = field.size() < 2 ? std::string() : field.substr(1, 78);
    }
    game.channels.closeTextFile(siteChannel);
}

float randomFloor(Console& console, float span) {
    return std::floor(console.randomFraction() * span);
}

void placePlanAndTreasure(Game& game) {
    GameState& state = game.state;
    state.planTop = randomFloor(game.console, planTopChoices) + digAreaTop;
    state.planLeft = randomFloor(game.console, planLeftChoices) + digAreaLeft;
    state.treasureRow = randomFloor(game.console, planRows) + state.planTop + 1;
    state.treasureColumn = randomFloor(game.console, treasureColumnChoices) + state.planLeft + 1;

    const int top = roundToInt(state.planTop);
    const int left = roundToInt(state.planLeft);
    for (int j = 1; j <= planRows; ++j) {
        overwriteRow(game.siteGrid.buriedGrid[top + j], left, game.siteLines[j], planColumns);
    }
    // The treasure square is cleared last, since laying the plan would cover it again.
    overwriteRow(game.siteGrid.buriedGrid[roundToInt(state.treasureRow)],
                 roundToInt(state.treasureColumn), " ", 1);
}

void readScreenTemplate(Game& game) {
    game.channels.openTextFile("VORNA.SCR", templateChannel, FileMode::reading);
    for (int i = 1; i <= fileLineCount; ++i) {
        game.screenLines[i] = game.channels.readField(templateChannel, asText);
    }
    game.channels.closeTextFile(templateChannel);
}

} // namespace

Phase beginExpedition(Game& game) {
    resetWork(game.state);
    buildGrids(game.siteGrid);
    readSiteFile(game);
    placePlanAndTreasure(game);
    readScreenTemplate(game);
    return Phase::drawExpeditionScreen;
}

} // namespace vorna
