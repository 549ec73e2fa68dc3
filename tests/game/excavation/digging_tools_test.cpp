/*
 * Checks the three digging tools by calling them straight on a game that has been brought to the
 * command loop. A test places the marker, runs a tool and reads back what it left: the characters
 * on the surface grid, the squares counted, the tones sounded, the money, or the phase it asks for
 * next. A tool copies squares from the buried grid to the surface, so a test that wants something
 * found writes it into the buried grid before digging.
 */
#include "game/flow/phases.h"
#include "tests/support/game_fixture.h"

#include <gtest/gtest.h>

namespace vorna::testing {
namespace {

// Short name for the character that a square shows until a tool uncovers it.
constexpr char ground = unexcavatedGround;

// Every test gets a fresh game whose buried grid is blank, so an uncovered square shows a space
// unless the test buried something there.
class DiggingTools : public ::testing::Test {
protected:
    // The order matters: clearing has to follow the start, or whatever the start puts in the
    // buried grid would stay.
    void SetUp() override {
        fixture.startAtCommandLoop();
        // Keep the plan out of the way unless a test puts it somewhere.
        clearBuried();
    }
    // Rows count from 1. The 46 rows reach past the lowest one a tool touches here, as the marker
    // goes no lower than row 39.
    void clearBuried() {
        for (int row = 1; row <= 46; ++row) {
            fixture.game.siteGrid.buriedGrid[row].assign(140, ' ');
        }
    }
    // squaresDug holds the count of the last action alone, not a running total: a tool that finds
    // nothing to dig sets it back to 0.
    int squares() const { return static_cast<int>(fixture.game.state.squaresDug); }
    GameFixture fixture;
};

// Footprints are cut off at the edge of the dig area, rows 7 to 39 and columns 28 to 111, which
// are also the marker's own limits.
TEST_F(DiggingTools, FootprintsAtTheCornersAndInTheMiddle) {
    struct Case {
        std::optional<Phase> (*tool)(Game&);
        int row;
        int column;
        int count;
    };
    // The block reaches 1 row and 3 columns each way, the trench 13 columns each way. At 7,28 the
    // block keeps rows 7 and 8 of columns 28 to 31, 2 x 4 = 8, and the trench columns 28 to 41,
    // 14. In the middle nothing is cut: 3 x 7 = 21 and 27.
    const Case cases[] = {
        {digBlock, 7, 28, 8},     {digTrench, 7, 28, 14}, {digBlock, 39, 111, 8},
        {digTrench, 39, 111, 14}, {digBlock, 20, 60, 21}, {digTrench, 20, 60, 27},
    };
    for (const Case& c : cases) {
        fixture.game.state.expedition = 2;
        // Each case needs undug ground. On the surface left by the block at 7,28, the trench there
        // would count 10 squares instead of 14.
        beginExpedition(fixture.game);
        // Needed again here, because beginning an expedition may fill the buried grid anew.
        clearBuried();
        fixture.moveMarkerTo(c.row, c.column);
        EXPECT_EQ(c.tool(fixture.game), std::nullopt);
        EXPECT_EQ(squares(), c.count) << "at " << c.row << "," << c.column;
    }
}

// Looks at a border of squares around the footprint too, so a block that reached too far would
// fail. The buried 'k' in the top left corner shows that the tool brings up the buried character
// rather than writing a blank.
TEST_F(DiggingTools, TheBlockToolUncoversThreeRowsOfSeven) {
    fixture.moveMarkerTo(20, 60);
    fixture.game.siteGrid.buried(19, 57) = 'k';
    digBlock(fixture.game);
    for (int row = 18; row <= 22; ++row) {
        for (int column = 55; column <= 65; ++column) {
            const bool inside = row >= 19 && row <= 21 && column >= 57 && column <= 63;
            const char expected = row == 19 && column == 57 ? 'k' : inside ? ' ' : ground;
            EXPECT_EQ(fixture.surface(row, column), expected) << row << "," << column;
        }
    }
}

// With the marker at column 60 the trench covers 60 - 13 = 47 to 60 + 13 = 73. The squares just
// beyond both ends and those above and below the marker must stay undug.
TEST_F(DiggingTools, TheTrenchToolUncoversOneRowOfTwentySeven) {
    fixture.moveMarkerTo(20, 60);
    digTrench(fixture.game);
    EXPECT_EQ(fixture.surface(20, 46), ground);
    EXPECT_EQ(fixture.surface(20, 47), ' ');
    EXPECT_EQ(fixture.surface(20, 73), ' ');
    EXPECT_EQ(fixture.surface(20, 74), ground);
    EXPECT_EQ(fixture.surface(19, 60), ground);
    EXPECT_EQ(fixture.surface(21, 60), ground);
}

// The first block digs 21 squares and the trench the 20 of its row still covered, so the last
// block finds none. Unlike a refused probe, that is silent.
TEST_F(DiggingTools, RepeatedToolsCountNothingAndSoundNoTone) {
    fixture.moveMarkerTo(20, 60);
    digBlock(fixture.game);
    digTrench(fixture.game);
    digBlock(fixture.game);
    EXPECT_EQ(squares(), 0);
    EXPECT_EQ(fixture.game.state.actionUnits, 0);
    EXPECT_TRUE(fixture.device.tones().empty());
}

// The probe has a second step that the wider tools lack: on a square already blank it leaves an
// 'o', and that counts as a square of work. On the 'o' it has nothing left to do and sounds the
// refusal tone.
TEST_F(DiggingTools, TheProbeUncoversThenMarksThenRefuses) {
    fixture.moveMarkerTo(20, 60);
    probeSquare(fixture.game);
    EXPECT_EQ(squares(), 1);
    EXPECT_EQ(fixture.surface(20, 60), ' ');
    probeSquare(fixture.game);
    EXPECT_EQ(squares(), 1);
    EXPECT_EQ(fixture.surface(20, 60), 'o');
    EXPECT_TRUE(fixture.device.tones().empty());
    probeSquare(fixture.game);
    EXPECT_EQ(squares(), 0);
    ASSERT_EQ(fixture.device.tones().size(), 1U);
    EXPECT_EQ(fixture.device.tones()[0].frequencyHz, 50);
}

TEST_F(DiggingTools, PlanCharactersAreLeftAlone) {
    fixture.game.siteGrid.buried(20, 60) = fullBlock;
    fixture.moveMarkerTo(20, 60);
    probeSquare(fixture.game);
    EXPECT_EQ(fixture.surface(20, 60), fullBlock);
    for (auto tool : {probeSquare, digBlock, digTrench}) {
        tool(fixture.game);
        EXPECT_EQ(fixture.surface(20, 60), fullBlock);
    }
    // The first probe uncovers the block. Of the three calls in the loop only the second probe
    // sounds a tone.
    EXPECT_EQ(fixture.device.tones().size(), 1U);
}

// Digging is judged by the surface character alone. When the buried character is itself the undug
// one, the square looks untouched after each probe and is charged again.
TEST_F(DiggingTools, BuriedUnexcavatedGroundIsCountedAgainEveryTime) {
    fixture.game.siteGrid.buried(20, 60) = ground;
    fixture.moveMarkerTo(20, 60);
    for (int i = 0; i < 3; ++i) {
        probeSquare(fixture.game);
        EXPECT_EQ(squares(), 1);
    }
}

// The wider tools may uncover the treasure square without finding anything. The probe still finds
// it on ground that they have opened.
TEST_F(DiggingTools, OnlyAProbeOnTheTreasureSquareFindsIt) {
    GameState& state = fixture.game.state;
    const int row = static_cast<int>(state.treasureRow);
    const int column = static_cast<int>(state.treasureColumn);
    fixture.moveMarkerTo(row, column);
    EXPECT_EQ(digBlock(fixture.game), std::nullopt);
    EXPECT_EQ(fixture.surface(row, column), ' ');
    EXPECT_EQ(digTrench(fixture.game), std::nullopt);
    // Read after the block and trench, whose cost has already come off, so the difference is the
    // probe's one square at $36.
    const float before = state.wealth;
    EXPECT_EQ(probeSquare(fixture.game), Phase::findTreasure);
    EXPECT_EQ(state.wealth, before - 36);
    EXPECT_TRUE(fixture.device.tones().empty());
}

// The charge comes before the find, and bankruptcy wins over it. Exactly $36 leaves 0 and is
// already too little.
TEST_F(DiggingTools, AProbeOnTheTreasureWithTooLittleMoneyEndsInBankruptcy) {
    for (float money : {36.0F, 20.0F}) {
        fixture.game.state.wealth = money;
        fixture.moveMarkerTo(static_cast<int>(fixture.game.state.treasureRow),
                             static_cast<int>(fixture.game.state.treasureColumn));
        EXPECT_EQ(probeSquare(fixture.game), Phase::declareBankruptcy) << money;
        // Covers the square again, so that the second amount is tried on the same undug ground as
        // the first.
        fixture.game.siteGrid.surface(static_cast<int>(fixture.game.state.treasureRow),
                                      static_cast<int>(fixture.game.state.treasureColumn)) = ground;
    }
}

} // namespace
} // namespace vorna::testing
