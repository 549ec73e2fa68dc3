#include "game/flow/phases.h"
#include "game/site/screen_layout.h"

#include <string>

namespace vorna {

namespace {

constexpr float firstSite = 1;
constexpr float lastSite = 10;
constexpr char sitePrompt[] = "ENTER SITE # (1 - 10) AND PRESS RETURN: ";

} // namespace

// The number is kept as typed, fraction and all; the set-up rounds it to pick the site.
Phase selectSite(Game& game) {
    Console& console = game.console;
    GameState& state = game.state;
    do {
        console.setColors(white, black);
        blankSiteWindow(game);
        console.moveCursor(8, 20);
        state.expedition = console.promptNumber(sitePrompt);
    } while (state.expedition < firstSite || state.expedition > lastSite);
    return Phase::beginExpedition;
}

} // namespace vorna
