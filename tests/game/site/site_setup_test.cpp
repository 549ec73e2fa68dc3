/*
 * Sets up expeditions on a scripted game and checks what the data files and the random draws leave
 * in the grids, the text lines and the state. Most tests go through one helper that fixes the
 * expedition and the seed first, so the placement can be predicted from the generator's formula.
 * Test files have to be written before the setup, which reads them. The parameterised cases run
 * the whole program instead, to see a bad file end it.
 */
#include "game/flow/phases.h"
#include "tests/support/game_fixture.h"

#include <cmath>
#include <gtest/gtest.h>

namespace vorna::testing {
namespace {

// Where char is signed, 176 becomes -80; the casts make the expected signs plain chars, which
// compare like with like against the grid's.
constexpr char ground = static_cast<char>(176);
constexpr char outside = static_cast<char>(177);

// The generator's sequence, worked out here from its formula.
std::vector<float> fractionsAfterZeroSeed(int count) {
    std::vector<float> out;
    std::uint32_t x = 0;
    for (int i = 0; i < count; ++i) {
        // Unsigned overflow wraps at 2^32, a multiple of 2^24, so the remainder is still right.
        // From 0 the first x is 12820163, a fraction of about 0.764.
        x = (x * 16598013U + 12820163U) % 16777216U;
        // A float holds every whole number below 2^24 exactly and the divisor is a power of two,
        // so nothing is rounded and the fraction stays below 1.
        out.push_back(static_cast<float>(x) / 16777216.0F);
    }
    return out;
}

class SiteSetup : public ::testing::Test {
protected:
    void SetUp() override { startProgram(fixture.game); }
    // Reseeds at every call, so a test that sets up several sites gets the same draws for each. A
    // failed assertion in here leaves only this helper; the test itself goes on.
    void setUpSite(float expedition) {
        fixture.game.state.expedition = expedition;
        fixture.console.seedRandom(0);
        ASSERT_EQ(beginExpedition(fixture.game), Phase::drawExpeditionScreen);
    }
    GameFixture fixture;
};

TEST_F(SiteSetup, TheSurfaceShowsTheDigAreaAndTheDatumMark) {
    setUpSite(1);
    const SiteGrid& grid = fixture.game.siteGrid;
    for (int row = 1; row <= 46; ++row) {
        ASSERT_EQ(grid.surfaceGrid[row].size(), 140U);
        for (int column = 1; column <= 140; ++column) {
            const bool inDigArea = row >= 7 && row <= 39 && column >= 28 && column <= 111;
            // The mark touches the dig area's first square, row 7 and column 28, diagonally from
            // outside, so it is picked out before the two kinds of ground.
            const char expected = row == 6 && column == 27 ? static_cast<char>(127)
                                  : inDigArea              ? ground
                                                           : outside;
            ASSERT_EQ(grid.surface(row, column), expected) << "row " << row << " column " << column;
        }
    }
}

TEST_F(SiteSetup, FourDrawsPlaceThePlanAndTheTreasure) {
    // Values the setup has to overwrite: without them the checks for 1 and 0 below could pass on
    // fields it never touched.
    fixture.game.state.viewRow = 20;
    fixture.game.state.totalUnits = 99;
    setUpSite(1);
    const auto r = fractionsAfterZeroSeed(4);
    const GameState& state = fixture.game.state;
    // The fractions are about 0.764, 0.358, 0.107 and 0.708: the top is 16 + 7 = 23, the left 15 +
    // 28 = 43, and the treasure lies at row 25, column 60.
    EXPECT_EQ(state.planTop, std::floor(r[0] * 22.0F) + 7);
    EXPECT_EQ(state.planLeft, std::floor(r[1] * 44.0F) + 28);
    EXPECT_EQ(state.treasureRow, std::floor(r[2] * 10.0F) + state.planTop + 1);
    EXPECT_EQ(state.treasureColumn, std::floor(r[3] * 24.0F) + state.planLeft + 1);
    // The state after exactly four steps: an extra draw at the end would leave the placements
    // right and show only here.
    EXPECT_EQ(fixture.console.randomState(), [] {
        std::uint32_t x = 0;
        for (int i = 0; i < 4; ++i) {
            x = (x * 16598013U + 12820163U) % 16777216U;
        }
        return x;
    }());
    EXPECT_EQ(state.viewRow, 1);
    EXPECT_EQ(state.viewColumn, 1);
    EXPECT_EQ(state.totalUnits, 0);
    EXPECT_EQ(state.actionUnits, 0);
}

TEST_F(SiteSetup, TheBuriedGridHoldsThePlanWithTheTreasureSquareBlank) {
    setUpSite(3);
    const GameState& state = fixture.game.state;
    const int top = static_cast<int>(state.planTop);
    const int left = static_cast<int>(state.planLeft);
    for (int row = 1; row <= 46; ++row) {
        for (int column = 1; column <= 140; ++column) {
            // The plan's first row lies one below its top, but its first column on its left
            // itself. So row - top counts from 1, while column - left is an index from 0.
            const bool inPlan =
                row > top && row <= top + 10 && column >= left && column < left + 40;
            const bool treasure = row == state.treasureRow && column == state.treasureColumn;
            const char expected =
                inPlan && !treasure ? testPlanRow(3, row - top)[column - left] : ' ';
            ASSERT_EQ(fixture.game.siteGrid.buried(row, column), expected)
                << "row " << row << " column " << column;
        }
    }
}

TEST_F(SiteSetup, FieldsAreCutToCharactersTwoToSeventyNine) {
    // The game's lines count from 1, so fields[0] arrives as siteLines[1]. A lone "Z" loses its
    // only character and arrives empty.
    std::vector<std::string> fields(23, "Z");
    fields[0] = "q";                        // one character: the empty text
    fields[1] = "." + std::string(30, 'w'); // a plan row of 30 characters
    std::string title;
    for (int i = 0; i < 100; ++i) {
        title += static_cast<char>('A' + i % 26);
    }
    fields[14] = title;
    std::string bytes;
    for (const std::string& field : fields) {
        bytes += field + "\r\n";
    }
    fixture.folder.writeFile("VORNA.S1", bytes);
    setUpSite(1);

    EXPECT_EQ(fixture.game.siteLines[1], "");
    EXPECT_EQ(fixture.game.siteLines[2], std::string(30, 'w'));
    EXPECT_EQ(fixture.game.siteLines[15], title.substr(1, 78));
    EXPECT_EQ(fixture.game.siteLines[23], "");

    // The 30-character plan row fills 30 squares and leaves the other ten blank.
    const GameState& state = fixture.game.state;
    const int left = static_cast<int>(state.planLeft);
    std::string planRow;
    for (int column = left; column < left + 40; ++column) {
        planRow += fixture.game.siteGrid.buried(static_cast<int>(state.planTop) + 2, column);
    }
    // Seed 0 puts the treasure on this very row, where its square is blank. Its offset from the
    // left is 1 to 24, within the 30 characters, so a 'w' is what the plan had there.
    if (state.treasureRow == state.planTop + 2) {
        planRow[static_cast<int>(state.treasureColumn) - left] = 'w';
    }
    EXPECT_EQ(planRow, std::string(30, 'w') + std::string(10, ' '));
}

TEST_F(SiteSetup, TheSiteFileFollowsTheRoundedExpedition) {
    struct Case {
        float expedition;
        int site;
    };
    // Halves go to the even neighbour: 2.5 opens site 2 and 3.5 site 4, where rounding halves up
    // would open site 3 for 2.5.
    for (const Case c : {Case{10, 10}, Case{2.5F, 2}, Case{3.5F, 4}, Case{1.2F, 1}}) {
        setUpSite(c.expedition);
        EXPECT_EQ(fixture.game.siteLines[15], "TEST SITE " + std::to_string(c.site))
            << "expedition " << c.expedition;
    }
}

TEST_F(SiteSetup, TheTemplateIsReadAgainAtEveryExpedition) {
    setUpSite(1);
    EXPECT_EQ(fixture.game.screenLines[1], testTemplateLines()[0]);
    auto lines = testTemplateLines();
    lines[0] = "CHANGED";
    // Replaced between two expeditions of the same running game: a template kept from the first
    // would still show its old first line.
    fixture.folder.writeFile("VORNA.SCR", templateFileBytes(lines));
    setUpSite(2);
    EXPECT_EQ(fixture.game.screenLines[1], "CHANGED");
}

TEST_F(SiteSetup, ExtraFieldsAreNeverRead) {
    fixture.folder.writeFile("VORNA.S1", siteFileBytes(testSite(1)) + "EXTRA\r\nMORE\r\n");
    setUpSite(1);
    EXPECT_EQ(fixture.game.siteLines[15], "TEST SITE 1");
}

struct BadFile {
    std::string name;
    std::string bytes; // empty: the file is removed
    std::string message;
};

class BadSiteFiles : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadSiteFiles, StopTheProgramWithTheReport) {
    const BadFile& bad = GetParam();
    GameFixture fixture;
    if (bad.bytes.empty()) {
        std::filesystem::remove(fixture.folder.path() / bad.name);
    } else {
        fixture.folder.writeFile(bad.name, bad.bytes);
    }
    fixture.device.answer("x");
    EXPECT_EQ(fixture.run(), endedWith(1));
    // The blank after the message is compared too, so the report has to go on after it rather than
    // end there or run into a longer word.
    EXPECT_EQ(fixture.game.stopReason.substr(0, bad.message.size() + 1), bad.message + " ");
}

std::string lines(int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        // The dash is the character that the cut drops, so each field reads "line".
        bytes += "-line\r\n";
    }
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(, BadSiteFiles,
                         ::testing::Values(BadFile{"VORNA.S1", "", "File not found"},
                                           BadFile{"VORNA.SCR", "", "File not found"},
                                           BadFile{"VORNA.S1", lines(22), "Input past end of file"},
                                           BadFile{"VORNA.SCR", lines(22),
                                                   "Input past end of file"}));

TEST(SiteSetupFiles, TwentyTwoLinesAndAnEmptyLineMakeTwentyThreeFields) {
    GameFixture fixture;
    startProgram(fixture.game);
    // The bare line end is the 23rd field. Without it these are the same bytes that stop the
    // program with "Input past end of file" above.
    fixture.folder.writeFile("VORNA.S1", lines(22) + "\r\n");
    fixture.game.state.expedition = 1;
    EXPECT_EQ(beginExpedition(fixture.game), Phase::drawExpeditionScreen);
    EXPECT_EQ(fixture.game.siteLines[23], "");
    EXPECT_EQ(fixture.game.siteLines[22], "line");
}

} // namespace
} // namespace vorna::testing
