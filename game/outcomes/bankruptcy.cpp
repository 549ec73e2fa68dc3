/*
 * Sounds a tone, writes the bankruptcy line over the site window's last row and turns the player's
 * key into the next phase, a new game or the final tally.
 */
#include "game/flow/key_text.h"
#include "game/flow/phases.h"
#include "game/site/screen_layout.h"

#include <array>
#include <string>

namespace vorna {

namespace {

constexpr int bankruptcyToneHz = 80;
constexpr double bankruptcyToneTicks = 10;
// The text has 56 characters, as many as the site window has columns; a longer one would run past
// the window's right edge.
constexpr char bankruptcyText[] = "YOU'VE GONE BANKRUPT! PRESS S TO START OVER OR Q TO QUIT";

struct Choice {
    char key;
    Phase next;
};

constexpr std::array<Choice, 2> choices{{
    {'S', Phase::startNewGame},
    {'Q', Phase::showFinalTally},
}};

} // namespace

Phase declareBankruptcy(Game& game) {
    Console& console = game.console;
    console.playTone(bankruptcyToneHz, bankruptcyToneTicks);
    // The message takes the site window's last row.
    console.setColors(white, black);
    console.moveCursor(siteWindowBottom, siteWindowLeft);
    console.writeText(std::string(siteWindowColumns, ' '), true);
    console.moveCursor(siteWindowBottom, siteWindowLeft);
    console.writeText(bankruptcyText, true);
    // A key that matches no entry of the table starts another wait, so this phase can only end
    // with one of the listed choices.
    for (;;) {
        const std::string answerKey = console.waitKey();
        for (const Choice& choice : choices) {
            if (upperCaseKey(answerKey) == choice.key) {
                return choice.next;
            }
        }
    }
}

} // namespace vorna
