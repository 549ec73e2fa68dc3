#include "console/pc_keys.h"
#include "console/rounding.h"
#include "game/flow/game_rules.h"
#include "game/flow/phases.h"
#include "game/site/screen_layout.h"

#include <cmath>
#include <string>

namespace vorna {

namespace {

constexpr int findToneHz = 880;
constexpr double findToneTicks = 5;
constexpr char foundText[] = "            CONGRATULATIONS - YOU HAVE FOUND            ";
constexpr char appraisedText[] = "      APPRAISED VALUE: ";
constexpr char nextExpeditionText[] = "         PRESS RETURN/ENTER FOR NEXT EXPEDITION         ";
constexpr char finalTallyText[] = "           PRESS RETURN/ENTER FOR FINAL TALLY           ";

void appraiseFind(Game& game) {
    GameState& state = game.state;
    const float r = game.console.randomFraction();
    state.appraisal = std::floor(appraisalSpan * r) + appraisalBase;
    if (state.expedition == lastExpedition) {
        state.appraisal += lastSiteBonus;
    }
}

void showFindPanel(Game& game) {
    Console& console = game.console;
    const GameState& state = game.state;
    console.setColors(yellow + blinking, brown);
    console.moveCursor(markerScreenRow, markerScreenColumn);
    console.writeText("+", true);
    console.playTone(findToneHz, findToneTicks);

    // The panel covers the window's first two rows and its last two.
    console.setColors(yellow, red);
    console.moveCursor(siteWindowTop, siteWindowLeft);
    console.writeText(foundText, true);
    console.moveCursor(siteWindowTop + 1, siteWindowLeft);
    console.writeText(game.treasureNames[roundToInt(state.expedition)], true);
    console.moveCursor(siteWindowBottom - 1, siteWindowLeft);
    console.writeText(std::string(siteWindowColumns, ' '), true);
    console.moveCursor(siteWindowBottom - 1, 22);
    console.writeText(appraisedText, false);
    console.writePicture(moneyMask, state.appraisal, true);

    // Two separate tests: a number between 10 and 11 from site selection shows neither line.
    console.moveCursor(siteWindowBottom, siteWindowLeft);
    if (state.expedition < lastExpedition) {
        console.writeText(nextExpeditionText, true);
    }
    if (state.expedition == lastExpedition) {
        console.writeText(finalTallyText, true);
    }
}

// Every other key, ordinary or extended, is read and dropped.
void waitForEnter(Console& console) {
    const std::string enter(1, charOf(ControlCode::enter));
    while (console.pollKey() != enter) {
    }
}

// The game is over from expedition 11 on. A number with a fraction chosen at site selection
// can also pass 10.5 and round to 11, a site that does not exist, so that ends the game too.
bool noSiteLeft(float expedition) {
    return expedition >= lastExpedition + 1 || roundToInt(expedition) > lastExpedition;
}

} // namespace

Phase findTreasure(Game& game) {
    appraiseFind(game);
    showFindPanel(game);
    waitForEnter(game.console);
    GameState& state = game.state;
    state.expedition += 1;
    state.wealth += state.appraisal;
    return noSiteLeft(state.expedition) ? Phase::showFinalTally : Phase::beginExpedition;
}

} // namespace vorna
