/*
 * Runs the site setup and then the expedition screen on a scripted device, and reads characters
 * and colours back from the screen. The setup has to come first, because the drawing uses the site
 * and the plan position it leaves in the game. Only an expedition number of exactly 1 stops for a
 * briefing, so drawing a later expedition needs no key.
 */
#include "game/flow/phases.h"
#include "tests/support/game_fixture.h"

#include <gtest/gtest.h>

namespace vorna::testing {
namespace {

class ExpeditionScreen : public ::testing::Test {
protected:
    void SetUp() override {
        startProgram(fixture.game);
        startNewGame(fixture.game);
    }
    // Sets up the site of `expedition` and draws its screen with `keys` typed ahead.
    Phase draw(float expedition, std::string_view keys) {
        // Set before the setup, which picks the site file by this number. Keys queued before the
        // call stay in the queue ahead of the new ones.
        fixture.game.state.expedition = expedition;
        beginExpedition(fixture.game);
        fixture.device.type(keys);
        return drawExpeditionScreen(fixture.game);
    }
    GameFixture fixture;
};

TEST_F(ExpeditionScreen, TheBriefingHighlightsTheTemplateAndWaitsForAKey) {
    fixture.game.state.expedition = 1;
    beginExpedition(fixture.game);
    // With no key typed the wait for one throws, which leaves the briefing on the screen for the
    // checks below.
    EXPECT_THROW(drawExpeditionScreen(fixture.game), ScriptExhausted);

    const auto lines = testTemplateLines();
    EXPECT_EQ(fixture.screenText(1, 1, 80), lines[0]);
    EXPECT_EQ(fixture.colours(1, 1), 0x07);
    EXPECT_EQ(fixture.screenText(4, 13, 56), lines[3].substr(12, 56));
    EXPECT_EQ(fixture.colours(4, 13), 0x1F);
    // The window covers rows 4 to 16 and columns 13 to 68. Its last cell is white on blue, and the
    // cells just right of it, left of it and below it keep the template's grey on black.
    EXPECT_EQ(fixture.colours(16, 68), 0x1F);
    EXPECT_EQ(fixture.colours(16, 69), 0x07);
    EXPECT_EQ(fixture.colours(4, 12), 0x07);
    EXPECT_EQ(fixture.colours(17, 13), 0x07);
}

TEST_F(ExpeditionScreen, JAtTheBriefingLeadsToSiteSelection) {
    EXPECT_EQ(draw(1, "j"), Phase::selectSite);
    EXPECT_EQ(draw(1, "J"), Phase::selectSite);
    // Nothing after the briefing is drawn.
    EXPECT_EQ(fixture.colours(4, 13), 0x1F);
}

TEST_F(ExpeditionScreen, AnyOtherKeyAtTheBriefingStartsTheExpedition) {
    for (const KeyEvent key :
         {KeyEvent::control(ControlCode::enter), KeyEvent::control(ControlCode::escape),
          KeyEvent::character('x'), KeyEvent::character(' '), KeyEvent::extended(ScanCode::up)}) {
        fixture.device.press(key);
        EXPECT_EQ(draw(1, ""), Phase::runCommandLoop) << int(key.code);
    }
}

TEST_F(ExpeditionScreen, LaterExpeditionsStartWithoutABriefing) {
    // A key typed ahead is left for the command loop.
    EXPECT_EQ(draw(2, "j"), Phase::runCommandLoop);
    EXPECT_EQ(fixture.device.pendingKeys(), 1U);
    // 1.2 rounds to site 1 but is not 1, so no briefing appears and the j from the call before is
    // still waiting.
    EXPECT_EQ(draw(1.2F, ""), Phase::runCommandLoop);
    EXPECT_EQ(fixture.device.pendingKeys(), 1U);
}

TEST_F(ExpeditionScreen, DrawsTheTitleTheFiguresAndThePanelPlan) {
    ASSERT_EQ(draw(1, " "), Phase::runCommandLoop);
    // The template again in white on black.
    EXPECT_EQ(fixture.screenText(23, 1, 80), testTemplateLines()[22]);
    EXPECT_EQ(fixture.colours(23, 1), 0x0F);
    EXPECT_EQ(fixture.screenText(2, 40, 11), "TEST SITE 1");
    EXPECT_EQ(fixture.screenText(22, 71, 9), "  $25,000");
    EXPECT_EQ(fixture.colours(22, 71), 0x0F);
    EXPECT_EQ(fixture.screenText(18, 66, 3), " 1 ");
    for (int row = 18; row <= 22; ++row) {
        std::string panel = fixture.screenText(row, 3, 20);
        const int markRow = fixture.game.state.markRowOffset + 17;
        if (row == markRow) {
            // The mark hides one character of the plan, so the row's own letter is put back before
            // the comparison. Rows 18 to 22 consist of the letters A to E, and the column offset
            // counts from 0 at column 3.
            panel[fixture.game.state.markColumnOffset] = static_cast<char>('A' + row - 18);
        }
        EXPECT_EQ(panel, std::string(20, static_cast<char>('A' + row - 18))) << "row " << row;
        EXPECT_EQ(fixture.colours(row, 3), 0x70);
    }
    EXPECT_EQ(fixture.screenText(fixture.game.state.markRowOffset + 17,
                                 fixture.game.state.markColumnOffset + 3, 1),
              "x");
    // The window is drawn last.
    EXPECT_EQ(fixture.screenText(10, 40, 1), "+");
    EXPECT_EQ(fixture.colours(4, 13), 0x6F);
}

TEST_F(ExpeditionScreen, ALongTitleShowsItsFirstThirtyNineCharacters) {
    SiteContent site = testSite(2);
    site.title = std::string(39, 'T') + std::string(11, 'U');
    fixture.folder.writeFile("VORNA.S2", siteFileBytes(site));
    draw(2, "");
    EXPECT_EQ(fixture.screenText(2, 40, 40), std::string(39, 'T') + ".");
}

TEST_F(ExpeditionScreen, ThePlanMarkHalvesTheTreasuresDistance) {
    struct Case {
        int rowsBelow;
        int columnsRight;
        int markRow;
        int markColumn;
    };
    // Half the distance is rounded, with halves going to the even number: 3 gives 1.5 and so 2, 5
    // gives 2.5 and also 2. One row below would round from 0.5 to 0, but the row offset is at
    // least 1, so the mark stays on row 18. The column offset may be 0, which is column 3.
    const Case cases[] = {
        {1, 1, 18, 3},   {2, 2, 18, 4},   {3, 3, 19, 5},   {4, 4, 19, 5},   {5, 5, 19, 5},
        {6, 6, 20, 6},   {7, 7, 21, 7},   {8, 8, 21, 7},   {9, 9, 21, 7},   {10, 10, 22, 8},
        {1, 11, 18, 9},  {1, 12, 18, 9},  {1, 13, 18, 9},  {1, 14, 18, 10}, {1, 15, 18, 11},
        {1, 16, 18, 11}, {1, 17, 18, 11}, {1, 18, 18, 12}, {1, 19, 18, 13}, {1, 20, 18, 13},
        {1, 21, 18, 13}, {1, 22, 18, 14}, {1, 23, 18, 15}, {1, 24, 18, 15},
    };
    fixture.game.state.expedition = 2;
    beginExpedition(fixture.game);
    for (const Case& c : cases) {
        GameState& state = fixture.game.state;
        // Moving the treasure after a single setup is enough, since each draw works the mark out
        // from the state.
        state.treasureRow = state.planTop + static_cast<float>(c.rowsBelow);
        state.treasureColumn = state.planLeft + static_cast<float>(c.columnsRight);
        drawExpeditionScreen(fixture.game);
        EXPECT_EQ(fixture.screenText(c.markRow, c.markColumn, 1), "x")
            << c.rowsBelow << " rows below, " << c.columnsRight << " columns right";
        EXPECT_EQ(fixture.colours(c.markRow, c.markColumn), 0x70);
    }
}

} // namespace
} // namespace vorna::testing
