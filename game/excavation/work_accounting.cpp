/*
 * Turns the squares a tool has just dug into units and cost, takes the cost from the player's
 * wealth and redraws the status panel. The tools set squaresDug before they charge; a returned
 * phase ends play at the site, an empty result lets it go on.
 */
#include "game/flow/game_rules.h"
#include "game/flow/phases.h"
#include "game/site/screen_layout.h"

#include <array>

namespace vorna {

namespace {

// The status panel, written in this order after every tool action.
struct StatusFigure {
    FigurePlace place;
    float GameState::*figure;
};

constexpr std::array<StatusFigure, 5> statusPanel = {{
    {actionUnitsPlace, &GameState::actionUnits},
    {siteUnitsPlace, &GameState::totalUnits},
    {actionCostPlace, &GameState::actionCost},
    {siteCostPlace, &GameState::totalCost},
    {moneyPlace, &GameState::wealth},
}};

} // namespace

std::optional<Phase> chargeWork(Game& game) {
    GameState& state = game.state;
    game.console.setColors(white, black);
    state.actionUnits = state.squaresDug * unitsPerSquare;
    state.totalUnits = state.totalUnits + state.actionUnits;
    state.actionCost = state.actionUnits * dollarsPerUnit;
    state.totalCost = state.totalUnits * dollarsPerUnit;
    state.wealth = state.wealth - state.actionCost;
    // Less than one dollar counts as nothing: 0.75 left, or a debt of 20, becomes exactly 0, so
    // the panel shows no negative sum and the equality test below is reliable.
    if (state.wealth < 1) {
        state.wealth = 0;
    }
    for (const StatusFigure& entry : statusPanel) {
        game.console.moveCursor(entry.place.row, entry.place.column);
        game.console.writePicture(entry.place.mask, state.*entry.figure, true);
    }
    if (state.wealth == 0) {
        return Phase::declareBankruptcy;
    }
    return std::nullopt;
}

void playRefusalTone(Game& game) {
    game.console.playTone(50, 2);
}

} // namespace vorna
