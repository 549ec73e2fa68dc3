#include "game/flow/phases.h"

#include <array>
#include <optional>
#include <string>

namespace vorna {

namespace {

// A move must keep the window origin strictly between these limits (rows 1 to 33, columns 1
// to 84), and so the marker square inside the dig area.
struct Move {
    char scanCode;
    float GameState::*field;
    float step;
    float above;
    float below;
};

constexpr std::array<Move, 4> moves = {{
    {'H', &GameState::viewRow, -1, 0, 34},
    {'P', &GameState::viewRow, 1, 0, 34},
    {'K', &GameState::viewColumn, -1, 0, 85},
    {'M', &GameState::viewColumn, 1, 0, 85},
}};

struct Tool {
    char key;
    std::optional<Phase> (*apply)(Game&);
};

constexpr std::array<Tool, 6> tools = {{
    {'s', digBlock},
    {'S', digBlock},
    {'t', digTrench},
    {'T', digTrench},
    {'p', probeSquare},
    {'P', probeSquare},
}};

constexpr char escapeKey = 27;

enum class Outcome { redraw, refused };

struct KeyResult {
    Outcome outcome = Outcome::redraw;
    std::optional<Phase> next;
};

KeyResult handleKey(Game& game, const std::string& keyText) {
    GameState& state = game.state;
    for (const Move& move : moves) {
        if (keyText == state.extendedKeyPrefix + move.scanCode) {
            float& field = state.*move.field;
            const float moved = field + move.step;
            if (!(moved > move.above && moved < move.below)) {
                playRefusalTone(game);
                return {Outcome::refused, std::nullopt};
            }
            field = moved;
            return {};
        }
    }
    for (const Tool& tool : tools) {
        if (keyText.size() == 1 && keyText.front() == tool.key) {
            return {Outcome::redraw, tool.apply(game)};
        }
    }
    if (keyText.size() == 1 && keyText.front() == escapeKey) {
        return {Outcome::redraw, Phase::showFinalTally};
    }
    return {};
}

} // namespace

Phase runCommandLoop(Game& game) {
    for (;;) {
        const std::string keyText = game.console.pollKey();
        if (keyText.empty()) {
            continue;
        }
        const KeyResult result = handleKey(game, keyText);
        if (result.next) {
            return *result.next;
        }
        if (result.outcome == Outcome::redraw) {
            drawViewport(game);
        }
    }
}

} // namespace vorna
