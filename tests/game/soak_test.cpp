#include "game/flow/phases.h"
#include "tests/support/game_fixture.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <malloc.h>
#include <map>
#include <random>
#include <set>

#if defined(__SANITIZE_ADDRESS__)
#define VORNA_ASAN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORNA_ASAN_ALLOCATOR 1
#endif
#endif

#if defined(VORNA_ASAN_ALLOCATOR)
// The sanitizer runtime's own count; GCC ships the function but not its header.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace vorna::testing {
namespace {

std::size_t allocatedBytes() {
#if defined(VORNA_ASAN_ALLOCATOR)
    return __sanitizer_get_current_allocated_bytes();
#elif defined(__EMSCRIPTEN__)
    // emscripten's allocator has the older form only.
    return static_cast<std::size_t>(mallinfo().uordblks);
#else
    return mallinfo2().uordblks;
#endif
}

// The hand-overs a game may make, phase by phase.
const std::map<Phase, std::set<Phase>> transitions = {
    {Phase::startProgram, {Phase::startNewGame}},
    {Phase::startNewGame, {Phase::beginExpedition}},
    {Phase::beginExpedition, {Phase::drawExpeditionScreen}},
    {Phase::drawExpeditionScreen, {Phase::runCommandLoop, Phase::selectSite}},
    {Phase::selectSite, {Phase::beginExpedition}},
    {Phase::runCommandLoop, {Phase::showFinalTally, Phase::findTreasure, Phase::declareBankruptcy}},
    {Phase::findTreasure, {Phase::beginExpedition, Phase::showFinalTally}},
    {Phase::declareBankruptcy, {Phase::startNewGame, Phase::showFinalTally}},
    {Phase::showFinalTally, {Phase::ended}},
};

// Every key form the keyboard can deliver, weighted so that games get somewhere: mostly
// moves and tools, now and then any character or extended key, rarely Esc. Each comes once the
// game waits for a key, as a player's would: typed ahead all at once, most of them would find
// the type-ahead queue full at the first refusal.
void scriptRandomKeys(ScriptedDevice& device, std::size_t count, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> kind(0, 999);
    std::uniform_int_distribution<int> byte(0, 255);
    const ScanCode arrows[] = {ScanCode::up, ScanCode::down, ScanCode::left, ScanCode::right};
    const char tools[] = {'s', 'S', 't', 'T', 'p', 'P'};
    const char answers[] = {charOf(ControlCode::enter), 'j', 'q', '1', '0', '.', '5'};
    for (std::size_t i = 0; i < count; ++i) {
        const int k = kind(random);
        if (k < 550) {
            device.answer(arrows[k % 4]);
        } else if (k < 800) {
            device.answer(std::string(1, tools[k % 6]));
        } else if (k < 900) {
            device.answer(std::string(1, answers[k % 7]));
        } else if (k < 950) {
            device.answer(static_cast<ScanCode>(byte(random)));
        } else if (k < 998) {
            device.answer(std::string(1, static_cast<char>(byte(random))));
        } else {
            device.answer(KeyEvent::control(ControlCode::escape));
        }
    }
}

std::size_t soakKeyCount() {
    const char* text = std::getenv("VORNA_SOAK_KEYS");
    return text != nullptr ? std::strtoull(text, nullptr, 10) : 100'000;
}

TEST(Soak, RandomKeysKeepTheGameInValidPhasesAndMemoryFlat) {
    GameFixture fixture;
    fixture.useShippedData();
    scriptRandomKeys(fixture.device, soakKeyCount(), 20261220);

    int games = 0;
    std::size_t baseline = 0;
    std::size_t largest = 0;
    std::map<Phase, int> visits;
    bool scriptLeft = true;
    while (scriptLeft) {
        Game game(fixture.console, fixture.folder.path());
        Phase phase = Phase::startProgram;
        try {
            while (phase != Phase::ended) {
                const Phase next = runPhase(game, phase);
                ASSERT_TRUE(transitions.at(phase).count(next))
                    << "phase " << int(phase) << " handed over to " << int(next);
                ++visits[next];
                phase = next;
            }
        } catch (const ScriptExhausted&) {
            scriptLeft = false;
        } catch (const BreakRequested&) {
            // Ctrl+C at the site number ends the program; the next game starts afresh.
        }
        game.channels.closeAll();
        if (!scriptLeft) {
            break;
        }
        ++games;
        const std::size_t now = allocatedBytes();
        if (games == 1) {
            baseline = now;
        }
        largest = std::max(largest, now);
        // The best-game file is always one whole record.
        const std::string best = fixture.folder.readFile("VORNA.TOP");
        ASSERT_GE(best.size(), 3U);
        ASSERT_EQ(best.substr(best.size() - 2), "\r\n");
    }
    EXPECT_GT(games, 10);
    // A long enough soak reaches every outcome, not only the closing tally.
    if (soakKeyCount() >= 100'000) {
        EXPECT_GT(visits[Phase::findTreasure] + visits[Phase::declareBankruptcy], 0);
        EXPECT_GT(visits[Phase::selectSite], 0);
    }
    // Memory stays flat from game to game: nothing accumulates over a long session.
    EXPECT_LT(largest, baseline + 64 * 1024) << "after " << games << " games";
    RecordProperty("games", games);
}

} // namespace
} // namespace vorna::testing
