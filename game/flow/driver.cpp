/*
 * Runs the game as a chain of phases, each naming its successor, until one yields the ended phase.
 * A normal end, a fatal error and a break all close the channels before the console is ended, and
 * only the normal end returns 0.
 */
#include "console/fatal_error.h"
#include "game/flow/game.h"
#include "game/flow/phases.h"

#include <string>

namespace vorna {

Phase runPhase(Game& game, Phase phase) {
    switch (phase) {
    case Phase::startProgram:
        return startProgram(game);
    case Phase::startNewGame:
        return startNewGame(game);
    case Phase::beginExpedition:
        return beginExpedition(game);
    case Phase::drawExpeditionScreen:
        return drawExpeditionScreen(game);
    case Phase::selectSite:
        return selectSite(game);
    case Phase::runCommandLoop:
        return runCommandLoop(game);
    case Phase::findTreasure:
        return findTreasure(game);
    case Phase::declareBankruptcy:
        return declareBankruptcy(game);
    case Phase::showFinalTally:
        return showFinalTally(game);
    case Phase::ended:
        break;
    }
    // The ended phase has no work and maps to itself. As the switch has no default case, a
    // compiler can warn when a new phase is not handled above.
    return Phase::ended;
}

namespace {

// After a fatal error the program ends with status 1, so that a failure is never reported as
// success to the shell.
constexpr int fatalExitStatus = 1;

} // namespace

int runGame(Game& game, Phase first) {
    try {
        for (Phase phase = first; phase != Phase::ended;) {
            if (game.observer != nullptr) {
                game.observer->phaseBegins(game, phase);
            }
            phase = runPhase(game, phase);
        }
        // Closing inside the try block means that a fatal error raised while the last files are
        // written out is still reported and gives status 1.
        game.channels.closeAll();
        game.console.endProgram();
        return 0;
    } catch (const FatalError& error) {
        game.channels.closeAll();
        game.stopReason = fatalReportLine(error.code(), error.where());
        game.stopMessage = errorOutputLine(error);
        reportFatalError(game.console, error);
    } catch (const BreakRequested&) {
        game.channels.closeAll();
        game.stopReason = "*Break*";
        game.stopMessage = game.stopReason;
        reportBreak(game.console);
    }
    game.console.endProgram();
    return fatalExitStatus;
}

} // namespace vorna
