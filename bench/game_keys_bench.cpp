// Keys handled per second by the command loop of the first expedition, shipped data, on the
// scripted screen. Each key comes alone, as a player's key does: the loop handles it, redraws
// the viewport, polls once more, finds nothing and presents the frame. A batch of keys ends with
// Esc, which hands the loop over; between batches the site, the money and the window are put
// back, so every batch does the same work and the game neither goes bankrupt nor finds.
#include "console/console.h"
#include "console/devices.h"
#include "game/flow/game.h"
#include "game/flow/phases.h"
#include "game/site/screen_layout.h"
#include "tests/support/game_fixture.h"
#include "tests/support/scripted_device.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using vorna::KeyEvent;

// Hands out one key per poll with an empty poll after each, so every key gets its own frame.
class PacedKeyboard final : public vorna::Keyboard {
public:
    void load(const std::vector<KeyEvent>& keys) {
        keys_ = &keys;
        next_ = 0;
        gap_ = false;
    }

    std::optional<KeyEvent> nextKey(std::chrono::milliseconds /*timeout*/) override {
        if (gap_) {
            gap_ = false;
            return std::nullopt;
        }
        if (keys_ == nullptr || next_ == keys_->size()) {
            throw std::logic_error("the game asked for more keys than the batch holds");
        }
        gap_ = true;
        return (*keys_)[next_++];
    }
    // The whole batch is typed ahead: a flush drops what is left of it.
    void dropTypedAhead() override {
        if (keys_ != nullptr) {
            next_ = keys_->size();
        }
        gap_ = false;
    }

private:
    const std::vector<KeyEvent>* keys_ = nullptr;
    std::size_t next_ = 0;
    bool gap_ = false;
};

// Share of each kind of key in a batch, in hundredths.
struct KeyMix {
    int arrows;
    int block;
    int trench;
    int probe;
};

constexpr float startViewRow = 17;
constexpr float startViewColumn = 42;
constexpr float batchWealth = 1'000'000;
constexpr int keysPerBatch = 1000;

struct Arrow {
    vorna::ScanCode scanCode;
    int rowStep;
    int columnStep;
};

constexpr std::array<Arrow, 4> arrows = {{
    {vorna::ScanCode::up, -1, 0},
    {vorna::ScanCode::down, 1, 0},
    {vorna::ScanCode::left, 0, -1},
    {vorna::ScanCode::right, 0, 1},
}};

constexpr KeyEvent character(char c) {
    return KeyEvent::character(static_cast<std::uint8_t>(c));
}

// A random walk inside the dig area (window origin rows 1..33, columns 1..84) with tool keys
// now and then; a probe that would land on the treasure square becomes a move.
std::vector<KeyEvent> makeBatch(const KeyMix& mix, const vorna::GameState& state) {
    std::mt19937 random(20260101);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<std::size_t> direction(0, arrows.size() - 1);
    int row = static_cast<int>(startViewRow);
    int column = static_cast<int>(startViewColumn);
    const int treasureRow = static_cast<int>(state.treasureRow) - vorna::markerRowOffset;
    const int treasureColumn = static_cast<int>(state.treasureColumn) - vorna::markerColumnOffset;
    std::vector<KeyEvent> keys;
    while (keys.size() < keysPerBatch) {
        const int pick = percent(random);
        const bool onTreasure = row == treasureRow && column == treasureColumn;
        if (pick >= mix.arrows) {
            const int tool = pick - mix.arrows;
            if (tool < mix.block) {
                keys.push_back(character('S'));
                continue;
            }
            if (tool < mix.block + mix.trench) {
                keys.push_back(character('T'));
                continue;
            }
            if (!onTreasure) {
                keys.push_back(character('P'));
                continue;
            }
        }
        const Arrow* arrow = &arrows[direction(random)];
        const bool inside = row + arrow->rowStep >= 1 && row + arrow->rowStep <= 33 &&
                            column + arrow->columnStep >= 1 && column + arrow->columnStep <= 84;
        if (!inside) {
            // The opposite arrow sits next to it in the table.
            arrow = &arrows[static_cast<std::size_t>(arrow - arrows.data()) ^ 1U];
        }
        row += arrow->rowStep;
        column += arrow->columnStep;
        keys.push_back(KeyEvent::extended(arrow->scanCode));
    }
    keys.push_back(KeyEvent::control(vorna::ControlCode::escape));
    return keys;
}

struct BenchGame {
    vorna::testing::TemporaryFolder folder;
    vorna::testing::ScriptedDevice device;
    PacedKeyboard keyboard;
    vorna::Console console{vorna::Devices{device, keyboard, device, device}};
    vorna::Game game{console, folder.path()};
    std::vector<KeyEvent> briefingKey{character(' ')};

    BenchGame() {
        const auto data = vorna::testing::sourceDirectory() / "data";
        for (const auto& entry : std::filesystem::directory_iterator(data)) {
            if (entry.path().filename().string().rfind("VORNA.", 0) == 0) {
                std::filesystem::copy_file(entry.path(), folder.path() / entry.path().filename());
            }
        }
        device.setTimeOfDay({12, 0, 0, 0});
        vorna::startProgram(game);
        vorna::startNewGame(game);
        vorna::beginExpedition(game);
        keyboard.load(briefingKey);
        if (vorna::drawExpeditionScreen(game) != vorna::Phase::runCommandLoop) {
            throw std::logic_error("the briefing did not lead to the command loop");
        }
    }
};

void commandLoopKeys(benchmark::State& state, KeyMix mix) {
    BenchGame bench;
    vorna::Game& game = bench.game;
    const vorna::SiteGrid freshSite = game.siteGrid;
    const std::vector<KeyEvent> keys = makeBatch(mix, game.state);
    const int framesBefore = bench.device.frames();
    for (auto _ : state) {
        state.PauseTiming();
        game.siteGrid = freshSite;
        game.state.wealth = batchWealth;
        game.state.viewRow = startViewRow;
        game.state.viewColumn = startViewColumn;
        bench.keyboard.load(keys);
        state.ResumeTiming();
        if (vorna::runCommandLoop(game) != vorna::Phase::showFinalTally) {
            state.SkipWithError("the loop ended before the batch's Esc");
            break;
        }
    }
    const auto handled = static_cast<double>(state.iterations()) * (keys.size() - 1);
    state.SetItemsProcessed(static_cast<std::int64_t>(handled));
    state.counters["frames_per_key"] = (bench.device.frames() - framesBefore) / handled;
}

BENCHMARK_CAPTURE(commandLoopKeys, mix_90_arrows_4S_3T_3P, KeyMix{90, 4, 3, 3});
BENCHMARK_CAPTURE(commandLoopKeys, arrows_only, KeyMix{100, 0, 0, 0});
BENCHMARK_CAPTURE(commandLoopKeys, tools_heavy_50_arrows, KeyMix{50, 17, 17, 16});

} // namespace
