/*
 * Runs the bankruptcy phase on scripted keys, from a game at the command loop whose money is set
 * to 0. Two tests run the phase alone through declare() and look at the phase it returns; the
 * other two let the game go on from there, to the new briefing or the closing tally, and check the
 * best-game file.
 */
#include "game/flow/phases.h"
#include "tests/support/game_fixture.h"

#include <gtest/gtest.h>
#include <string>

namespace vorna::testing {
namespace {

const std::string bankruptLine = "YOU'VE GONE BANKRUPT! PRESS S TO START OVER OR Q TO QUIT";
constexpr float storedBest = 12345;

// A game whose last charge has just left the money at 0.
class Bankruptcy : public ::testing::Test {
protected:
    void SetUp() override {
        fixture.startAtCommandLoop();
        fixture.game.state.wealth = 0;
    }
    // Gives the phase chosen, or std::nullopt when the keys run out while the phase still waits.
    std::optional<Phase> declare() { return fixture.runScripted(Phase::declareBankruptcy); }
    GameFixture fixture{storedBest};
};

TEST_F(Bankruptcy, SoundsTheLowToneWritesTheLineAndIgnoresOtherKeys) {
    const std::size_t tonesBefore = fixture.device.tones().size();
    fixture.device.type(ControlCode::enter, ControlCode::escape, "5xp ");
    fixture.device.press(ScanCode::up);
    fixture.device.press(ScanCode::del);

    EXPECT_EQ(declare(), std::nullopt);
    EXPECT_EQ(fixture.device.pendingKeys(), 0U);
    // The line has 56 characters, so from column 13 it ends at 13 + 56 - 1 = 68, the last cell
    // whose colours are checked below.
    EXPECT_EQ(fixture.screenText(16, 13, 56), bankruptLine);
    EXPECT_EQ(fixture.colours(16, 13), 0x0F);
    EXPECT_EQ(fixture.colours(16, 68), 0x0F);
    // The same tone on a separate console gives the expected duration, so the test does not repeat
    // how the length 10 is converted.
    ScriptedConsole reference;
    reference.console.playTone(80, 10);
    ASSERT_EQ(fixture.device.tones().size(), tonesBefore + 1);
    EXPECT_EQ(fixture.device.tones().back().frequencyHz, 80);
    EXPECT_EQ(fixture.device.tones().back().duration, reference.device.tones().at(0).duration);
}

TEST_F(Bankruptcy, SOrQInEitherCaseChoosesTheNextPhase) {
    const std::pair<const char*, Phase> cases[] = {
        {"s", Phase::startNewGame},
        {"S", Phase::startNewGame},
        {"q", Phase::showFinalTally},
        {"Q", Phase::showFinalTally},
    };
    // The z must be passed over before the choice counts, and no key may stay behind for the next
    // round, which uses the same fixture.
    for (const auto& [key, next] : cases) {
        fixture.device.type("z");
        fixture.device.type(key);
        EXPECT_EQ(declare(), next) << key;
        EXPECT_EQ(fixture.device.pendingKeys(), 0U) << key;
    }
}

TEST_F(Bankruptcy, StartingOverShowsTheBriefingAgainAndLeavesTheBestGameFile) {
    const std::string fileBefore = fixture.folder.readFile("VORNA.TOP");
    fixture.device.type("s");

    EXPECT_EQ(fixture.run(Phase::declareBankruptcy), waitingIn(Phase::drawExpeditionScreen));
    EXPECT_EQ(fixture.game.state.expedition, 1);
    EXPECT_EQ(fixture.game.state.wealth, 25000);
    EXPECT_EQ(fixture.screenText(4, 13, 15), "BRIEFING LINE 4");
    EXPECT_EQ(fixture.colours(4, 13), 0x1F);
    EXPECT_EQ(fixture.folder.readFile("VORNA.TOP"), fileBefore);
}

TEST_F(Bankruptcy, QuittingShowsTheUnfinishedTitleAndKeepsTheHigherStoredBest) {
    fixture.device.type("q");

    EXPECT_EQ(fixture.run(Phase::declareBankruptcy), waitingIn(Phase::showFinalTally));
    EXPECT_EQ(fixture.screenText(6, 30, 19), "THANKS FOR PLAYING!");
    EXPECT_EQ(fixture.screenText(8, 24, 21), std::string(21, ' '));
    EXPECT_EQ(fixture.screenText(10, 28, 25), "Your best game:   $12,345");
    // The final money of 0 is below the stored 12345, so the file keeps its value.
    EXPECT_EQ(fixture.folder.readFile("VORNA.TOP"), "12345\r\n");
}

} // namespace
} // namespace vorna::testing
