#include "console/text_file.h"
#include "game/flow/phases.h"
#include "game/site/screen_layout.h"

#include <string>
#include <string_view>

namespace vorna {

namespace {

constexpr char bestGameFile[] = "VORNA.TOP";
constexpr int bestGameChannel = 1;
constexpr float completedExpedition = 11;

constexpr std::string_view streetAddress = "118 Old Quarry Rd.";
constexpr std::string_view townText = "Graybrook, VT 05999";
static_assert(streetAddress.size() == 18 && townText.size() == 19);

// The old best is read before the file is opened for writing, which discards its content.
// The lock makes the read, the comparison and the rewrite one step: of two games ending
// together, the second reads what the first wrote, so the higher result stays.
void updateBestGame(Game& game) {
    Channels& channels = game.channels;
    GameState& state = game.state;
    const UpdateTurn turn = channels.lockForUpdate(bestGameFile);
    if (game.observer != nullptr) {
        game.observer->bestGameTurnTaken(game, turn.held() ? OwnLock::held : OwnLock::none);
    }
    channels.openTextFile(bestGameFile, bestGameChannel, FileMode::reading);
    state.bestWealth = channels.readField(bestGameChannel, asNumber);
    channels.closeTextFile(bestGameChannel);
    channels.openTextFile(bestGameFile, bestGameChannel, FileMode::writing);
    if (state.wealth > state.bestWealth) {
        state.bestWealth = state.wealth;
    }
    writeRecord(channels, bestGameChannel, {state.bestWealth});
    channels.closeTextFile(bestGameChannel);
}

void drawClosingBox(Game& game) {
    Console& console = game.console;
    const GameState& state = game.state;
    const bool completed = state.expedition == completedExpedition;

    console.setColors(white, blue);
    blankSiteWindow(game);
    console.moveCursor(6, 30);
    console.writeText(completed ? " CONGRATULATIONS!" : "THANKS FOR PLAYING!", true);
    if (completed) {
        console.moveCursor(8, 24);
        console.writeText("YOUR TOTAL WEALTH IS:", false);
        console.writePicture(moneyMask, state.wealth, true);
    }
    console.moveCursor(10, 28);
    console.writeText("Your best game: ", false);
    console.writePicture(moneyMask, state.bestWealth, true);
    console.moveCursor(12, 33);
    console.writeText("Press any key", true);
    console.moveCursor(15, 14);
    console.writeText("GRAYLANTERN<<<<<<<<<<" + std::string(14, ' ') + std::string(streetAddress),
                      true);
    console.moveCursor(16, 14);
    console.writeText("SOFTWARE   >>>>>>>>>>" + std::string(14, ' ') + std::string(townText), true);
}

} // namespace

Phase showFinalTally(Game& game) {
    Console& console = game.console;
    updateBestGame(game);

    console.setColors(lightGrey, black);
    console.clearScreen();
    drawScreenTemplate(game);
    drawClosingBox(game);

    // A key typed ahead ends the wait at once; the key itself is dropped.
    while (console.pollKey().empty()) {
    }
    console.setColors(lightGrey, black);
    console.clearScreen();
    console.endProgram();
    return Phase::ended;
}

} // namespace vorna
