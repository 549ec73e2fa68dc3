/*
 * Draws the screen an expedition starts with and picks the phase that follows it. The template
 * goes on first in grey; on the first expedition the briefing is then highlighted in the site
 * window and a key awaited, which may lead to the site prompt instead. Otherwise the template is
 * drawn again in white, and title, money, expedition number, half-scale plan, treasure mark and
 * viewport go over it in that order. The small drawing helpers mostly write in whatever colours
 * their caller has set.
 */
#include "console/rounding.h"
#include "game/flow/game_rules.h"
#include "game/flow/key_text.h"
#include "game/flow/phases.h"
#include "game/site/screen_layout.h"

#include <string>

namespace vorna {

namespace {

// Characters `first` to `last` (from 1) of a text, as far as it has them.
std::string characters(const std::string& text, std::size_t first, std::size_t last) {
    // `substr` throws when its start lies past the end, so a shorter text gives an empty string; a
    // range running over the end is cut, as characters 4 to 9 of "ABCDE" give "DE".
    if (text.size() < first) {
        return {};
    }
    return text.substr(first - 1, last - first + 1);
}

void drawTitleAndFigures(Game& game) {
    Console& console = game.console;
    console.moveCursor(titlePlace.row, titlePlace.column);
    console.writeText(characters(game.siteLines[15], 1, titleLength), true);
    console.moveCursor(moneyRow, moneyColumn);
    console.writePicture(moneyMask, game.state.wealth, true);
    console.moveCursor(expeditionPlace.row, expeditionPlace.column);
    console.writeNumber(game.state.expedition, true);
}

void drawPanelPlan(Game& game) {
    Console& console = game.console;
    console.setColors(black, white);
    for (int row = panelPlanTop; row <= panelPlanBottom; ++row) {
        console.moveCursor(row, panelPlanLeft);
        // The row serves both as screen row and as index into the site's lines, so the plan stands
        // in the site text at its screen rows.
        console.writeText(characters(game.siteLines[row], 1, panelPlanColumns), true);
    }
}

// Has to follow drawPanelPlan, whose text would cover the mark and whose black on white is still
// in force here.
void placePlanMark(Game& game) {
    GameState& state = game.state;
    const PlanMarkOffsets mark =
        planMarkOffsets(state.treasureRow - state.planTop, state.treasureColumn - state.planLeft);
    state.markRowOffset = mark.row;
    state.markColumnOffset = mark.column;
    game.console.moveCursor(planMarkRow(state.markRowOffset),
                            planMarkColumn(state.markColumnOffset));
    game.console.writeText(std::string(1, planMark), true);
}

} // namespace

// The mark halves the treasure's distance from the plan's corner; a treasure on the plan's
// first row would give offset 0 and is raised to the panel's first row.
PlanMarkOffsets planMarkOffsets(float rowsDown, float columnsAcross) {
    PlanMarkOffsets mark{static_cast<std::int16_t>(roundToInt(rowsDown / panelScale)),
                         static_cast<std::int16_t>(roundToInt(columnsAcross / panelScale))};
    // Only the row is raised. A column offset of 0 stands and means the panel's first sign, so
    // ScreenDescriber::planLines adds 1 to the column but not to the row.
    if (mark.row == 0) {
        mark.row = 1;
    }
    return mark;
}

void drawScreenTemplate(Game& game) {
    for (int i = 1; i <= fileLineCount; ++i) {
        game.console.moveCursor(i, 1);
        game.console.writeText(game.screenLines[i], true);
    }
}

void blankSiteWindow(Game& game) {
    const std::string blank(siteWindowColumns, ' ');
    for (int row = siteWindowTop; row <= siteWindowBottom; ++row) {
        game.console.moveCursor(row, siteWindowLeft);
        game.console.writeText(blank, true);
    }
}

// The briefing is the template's text within the site window, highlighted.
std::optional<Phase> showBriefing(Game& game) {
    Console& console = game.console;
    constexpr int windowRight = siteWindowLeft + siteWindowColumns - 1;
    console.setColors(white, blue);
    for (int i = siteWindowTop; i <= siteWindowBottom; ++i) {
        console.moveCursor(i, siteWindowLeft);
        // Takes the same columns from the template that it writes to, so the words stay in place
        // and only their colours change.
        console.writeText(characters(game.screenLines[i], siteWindowLeft, windowRight), true);
    }
    const std::string answerKey = console.waitKey();
    if (upperCaseKey(answerKey) == 'J') {
        return Phase::selectSite;
    }
    // Any key but J, in either case, lets drawExpeditionScreen carry on with the site.
    return std::nullopt;
}

Phase drawExpeditionScreen(Game& game) {
    Console& console = game.console;
    console.setColors(lightGrey, black);
    console.clearScreen();
    drawScreenTemplate(game);
    if (game.state.expedition <= 1) {
        if (const auto next = showBriefing(game)) {
            return *next;
        }
    }
    // The second drawing replaces the grey text and also paints over the briefing's blue window.
    console.setColors(white, black);
    drawScreenTemplate(game);
    drawTitleAndFigures(game);
    drawPanelPlan(game);
    placePlanMark(game);
    drawViewport(game);
    return Phase::runCommandLoop;
}

} // namespace vorna
