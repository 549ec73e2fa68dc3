/*
 * Waits for keys and turns each into a move of the view, a tool action or the end of the game. Two
 * tables drive the matching, moves first, then tools, with escape last. A handled key yields
 * either a next phase, which leaves the loop at once, or a choice between redrawing the viewport
 * and leaving it as it is.
 */
#include "console/pc_keys.h"
#include "game/flow/key_text.h"
#include "game/flow/phases.h"

#include <array>
#include <optional>
#include <string>

namespace vorna {

namespace {

// A move must keep the window origin strictly between these limits (rows 1 to 33, columns 1
// to 84), and so the marker square inside the dig area.
struct Move {
    ScanCode scanCode;
    float GameState::*field;
    float step;
    float above;
    float below;
};

constexpr std::array<Move, 4> moves = {{
    {ScanCode::up, &GameState::viewRow, -1, 0, 34},
    {ScanCode::down, &GameState::viewRow, 1, 0, 34},
    {ScanCode::left, &GameState::viewColumn, -1, 0, 85},
    {ScanCode::right, &GameState::viewColumn, 1, 0, 85},
}};

// Each tool answers to its letter in either case.
struct Tool {
    char key;
    std::optional<Phase> (*apply)(Game&);
};

constexpr std::array<Tool, 3> tools = {{
    {'S', digBlock},
    {'T', digTrench},
    {'P', probeSquare},
}};

enum class Outcome { redraw, refused };

struct KeyResult {
    Outcome outcome = Outcome::redraw;
    std::optional<Phase> next;
};

KeyResult handleKey(Game& game, const std::string& keyText) {
    GameState& state = game.state;
    for (const Move& move : moves) {
        if (keyText == state.extendedKeyPrefix + charOf(move.scanCode)) {
            float& field = state.*move.field;
            const float moved = field + move.step;
            // The new position is tested before it is stored, so a refused move leaves the view
            // unchanged: from row 33, a step down gives 34, which is not below 34.
            if (!(moved > move.above && moved < move.below)) {
                playRefusalTone(game);
                return {Outcome::refused, std::nullopt};
            }
            field = moved;
            return {};
        }
    }
    // Other keys with longer text match no tool, and upperCaseKey would look only at their first
    // character. Like unknown single characters, they just cause a redraw.
    if (keyText.size() != 1) {
        return {};
    }
    for (const Tool& tool : tools) {
        if (upperCaseKey(keyText) == tool.key) {
            return {Outcome::redraw, tool.apply(game)};
        }
    }
    if (keyText.front() == charOf(ControlCode::escape)) {
        return {Outcome::redraw, Phase::showFinalTally};
    }
    return {};
}

} // namespace

Phase runCommandLoop(Game& game) {
    for (;;) {
        const std::string keyText = game.console.pollKey();
        // Empty text means no key is waiting, so the loop polls again.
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
