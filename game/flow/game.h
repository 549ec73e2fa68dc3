#pragma once

#include "console/console.h"
#include "console/text_file.h"
#include "game/flow/data_items.h"
#include "game/flow/game_observer.h"
#include "game/flow/game_state.h"

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace vorna {

inline constexpr int gridRows = 46;
inline constexpr int gridColumns = 140;
inline constexpr int fileLineCount = 23;

// The two grids of the current site; rows 1..46 (index 0 unused), each exactly 140 characters.
// Squares are reached by row and column, both from 1.
struct SiteGrid {
    std::array<std::string, gridRows + 1> surfaceGrid;
    std::array<std::string, gridRows + 1> buriedGrid;

    char& surface(int row, int column) { return surfaceGrid[row][column - 1]; }
    char surface(int row, int column) const { return surfaceGrid[row][column - 1]; }
    char& buried(int row, int column) { return buriedGrid[row][column - 1]; }
    char buried(int row, int column) const { return buriedGrid[row][column - 1]; }
    // `length` surface squares of a row from `column` on.
    std::string_view surfaceRun(int row, int column, int length) const {
        return std::string_view(surfaceGrid[row]).substr(column - 1, length);
    }
};

// The phases of a game; each returns the next one to the driver.
enum class Phase {
    startProgram,
    startNewGame,
    beginExpedition,
    drawExpeditionScreen,
    selectSite,
    runCommandLoop,
    findTreasure,
    declareBankruptcy,
    showFinalTally,
    ended,
};

// Everything that lives for a run.
struct Game {
    Game(Console& console, std::filesystem::path folder)
        : console(console), channels(std::move(folder)) {}

    Console& console;
    Channels channels;
    GameState state;
    DataItems dataItems;
    std::array<std::string, 11> siteCodes;     // 1..10
    std::array<std::string, 11> treasureNames; // 1..10
    SiteGrid siteGrid;
    std::array<std::string, fileLineCount + 1> siteLines;   // 1..23
    std::array<std::string, fileLineCount + 1> screenLines; // 1..23
    // The message line of the report when the run stopped on a fatal error or a break.
    std::string stopReason;
    // What the run then tells on standard error: the report's line, or for an error of a file
    // the file, its folder and the message.
    std::string stopMessage;
    // Told each phase as it begins; see watchGame.
    GameObserver* observer = nullptr;
};

// Lets `observer` watch the game and its console from now on: what the console tells and each
// phase. The observer outlives the game.
inline void watchGame(Game& game, GameObserver& observer) {
    game.observer = &observer;
    game.console.setObserver(&observer);
}

// Runs one phase and returns the next.
Phase runPhase(Game& game, Phase phase);

// Runs phases from `first` until the program ends; returns the process exit status.
int runGame(Game& game, Phase first = Phase::startProgram);

} // namespace vorna
