/*
 * Runs startProgram and startNewGame directly on a GameFixture and reads the results from the
 * shared game object. startProgram fills the site codes and treasure names, places the marker and
 * seeds the random generator, then names the new-game phase as next. startNewGame, run after it,
 * resets the expedition and the money but leaves the best result and the generator state alone.
 */
#include "game/flow/phases.h"
#include "tests/support/game_fixture.h"

#include <gtest/gtest.h>

namespace vorna::testing {
namespace {

TEST(StartUp, FillsTheSiteCodesFromTheDataList) {
    GameFixture fixture;
    EXPECT_EQ(startProgram(fixture.game), Phase::startNewGame);
    for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(fixture.game.siteCodes[i], "S" + std::to_string(i));
    }
}

TEST(StartUp, TreasureNamesKeepTheirBlanks) {
    GameFixture fixture;
    startProgram(fixture.game);
    struct Case {
        int index;
        std::size_t blanksBefore;
        std::size_t blanksAfter;
        std::string words;
    };
    // Blanks and words add up to 56 characters: 13 + 30 + 13 for entry 1, 8 + 41 + 7 for entry 6.
    // The two sides can differ, so trimming or recentring a name would break the match.
    const Case cases[] = {
        {1, 13, 13, "THE SWORD OF TORVALD THE GRIM!"},
        {6, 8, 7, "A 12TH CENTURY JEWELED COPY OF THE KORAN!"},
        {7, 15, 17, "A BAG OF ASSYRIAN COINS!"},
        {10, 13, 13, "THE GOLDEN SHIELD OF HERCULES!"},
    };
    for (const Case& c : cases) {
        const std::string expected =
            std::string(c.blanksBefore, ' ') + c.words + std::string(c.blanksAfter, ' ');
        EXPECT_EQ(fixture.game.treasureNames[c.index], expected) << "entry " << c.index;
    }
    for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(fixture.game.treasureNames[i].size(), 56U) << "entry " << i;
    }
}

TEST(StartUp, SetsTheMarkerAndTheExtendedKeyPrefix) {
    GameFixture fixture;
    startProgram(fixture.game);
    EXPECT_EQ(fixture.game.state.markerRow, 10);
    EXPECT_EQ(fixture.game.state.markerColumn, 40);
    EXPECT_EQ(fixture.game.state.extendedKeyPrefix, std::string(1, '\0'));
}

TEST(StartUp, SeedsTheGeneratorFromTheTimeOfDay) {
    GameFixture fixture;
    fixture.device.setTimeOfDay({12, 34, 56, 78});
    startProgram(fixture.game);

    ScriptedDevice other;
    Console reference(other.devices());
    // 12 * 3600 + 34 * 60 + 56 seconds and 78 hundredths make 45296.78, rounded to single
    // precision before it is widened to double.
    reference.seedRandom(static_cast<double>(45296.78F));
    EXPECT_EQ(fixture.console.randomState(), reference.randomState());
    // An unseeded console has to differ, or the match above would prove nothing.
    EXPECT_NE(fixture.console.randomState(), Console(other.devices()).randomState());
}

TEST(StartUp, ANewGameStartsAtSiteOneWithTheStartingMoney) {
    GameFixture fixture;
    startProgram(fixture.game);
    fixture.game.state.bestWealth = 1234;
    fixture.game.state.expedition = 7;
    fixture.game.state.wealth = 3;
    const std::uint32_t randomState = fixture.console.randomState();

    EXPECT_EQ(startNewGame(fixture.game), Phase::beginExpedition);
    EXPECT_EQ(fixture.game.state.expedition, 1);
    EXPECT_EQ(fixture.game.state.wealth, 25000);
    EXPECT_EQ(fixture.game.state.bestWealth, 1234);
    EXPECT_EQ(fixture.console.randomState(), randomState);
}

} // namespace
} // namespace vorna::testing
