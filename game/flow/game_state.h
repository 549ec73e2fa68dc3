#pragma once

#include <cstdint>
#include <string>

namespace vorna {

// Every scalar value of the game, alive for the whole run.
struct GameState {
    float markerRow = 0;
    float markerColumn = 0;
    std::string extendedKeyPrefix;
    float expedition = 0;
    float wealth = 0;
    float viewRow = 0;
    float viewColumn = 0;
    float actionUnits = 0;
    float totalUnits = 0;
    float planTop = 0;
    float planLeft = 0;
    float treasureRow = 0;
    float treasureColumn = 0;
    std::int16_t markRowOffset = 0;
    std::int16_t markColumnOffset = 0;
    float squaresDug = 0;
    float actionCost = 0;
    float totalCost = 0;
    float appraisal = 0;
    float bestWealth = 0;
};

} // namespace vorna
