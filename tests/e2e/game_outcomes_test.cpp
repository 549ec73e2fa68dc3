/*
 * Plays games to their three endings, the find, bankruptcy and Escape, and compares the closing
 * screen and the best-game file with the money left. Tests go through the briefing and into an
 * expedition before they use a helper, and expectClosingScreen comes before endWithKey, which
 * leaves that screen and waits for status 0. Expected amounts are made with formatPicture, so they
 * have the nine-column layout of the panel.
 */
#include "console/number_format.h"
#include "tests/e2e/game_session.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vorna::e2e {
namespace {

constexpr const char* bankruptLine = "YOU'VE GONE BANKRUPT! PRESS S TO START OVER OR Q TO QUIT";
constexpr const char* moneyMask = "$$######,";

std::string money(float value) {
    return formatPicture(moneyMask, value);
}

class GameOutcomes : public GameSessionTest {
protected:
    // 26 full trenches on fresh ground cost $25,272: the last one empties the money.
    void goBankrupt() {
        // Thirteen steps take the marker from column 28 to 41, where a trench covers columns 28 to
        // 54: 27 squares at $36, or $972.
        std::vector<std::string> keys(13, "Right");
        for (int trench = 1; trench <= 26; ++trench) {
            // The step down puts the next trench on undug ground. After 25 of them $700 is left,
            // less than the next $972.
            keys.insert(keys.end(), {"t", "Down"});
        }
        game_->keys(keys);
        ASSERT_TRUE(game_->waitForTextAt(16, 13, bankruptLine)) << screen();
        EXPECT_EQ(game_->text(22, 71, 9), money(0));
        // The total spent shows the full $25,272, although the money above stops at zero.
        EXPECT_EQ(game_->text(21, 71, 9), money(26 * 972));
    }

    void expectClosingScreen(std::string_view title, float best) {
        ASSERT_TRUE(game_->waitForTextAt(6, 30, title)) << screen();
        // The label has 16 characters and the amount 9, which gives the 25 columns read.
        EXPECT_EQ(game_->text(10, 28, 25), "Your best game: " + money(best));
        EXPECT_EQ(game_->text(12, 33, 13), "Press any key");
    }

    void endWithKey(const std::string& key = "Space") {
        game_->keys({key});
        EXPECT_EQ(game_->waitForExit(), 0) << screen();
    }
};

TEST_F(GameOutcomes, TheFindAtSite10EndsTheGameAndSetsTheBestForTheNextGame) {
    startAtBriefing();
    game_->keys({"j"});
    ASSERT_TRUE(game_->waitFor("ENTER SITE #")) << screen();
    game_->type("10");
    game_->keys({"Enter"});
    ASSERT_TRUE(game_->waitForTextAt(18, 66, " 10 ")) << screen();

    // The plan is computed from the same frozen time as the running game, so the treasure lies in
    // the same square in both.
    const PlannedExpedition planned = plannedExpedition(10);
    auto keys = stepsTo(static_cast<int>(planned.state.treasureRow),
                        static_cast<int>(planned.state.treasureColumn));
    keys.push_back("p");
    game_->keys(keys);
    ASSERT_TRUE(
        game_->waitForTextAt(4, 13, "            CONGRATULATIONS - YOU HAVE FOUND            "))
        << screen();
    EXPECT_EQ(game_->text(5, 13, 56), "             THE GOLDEN SHIELD OF HERCULES!             ");
    EXPECT_EQ(game_->text(15, 22, 23), "      APPRAISED VALUE: ");
    EXPECT_EQ(game_->text(16, 13, 56), "           PRESS RETURN/ENTER FOR FINAL TALLY           ");
    // The probe's square was charged before the find.
    EXPECT_EQ(game_->text(22, 71, 9), money(25000 - 36));

    std::string shown = game_->text(15, 45, 9);
    // std::stoi cannot start at a dollar sign and stops at a comma, so "$207,500" is first reduced
    // to "207500".
    std::erase_if(shown, [](char c) { return c == ' ' || c == '$' || c == ','; });
    const int appraisal = std::stoi(shown);
    EXPECT_GE(appraisal, 205000);
    EXPECT_LT(appraisal, 210000);
    // An appraisal of 207500, for example, makes 24964 + 207500 = 232464.
    const auto wealth = static_cast<float>(25000 - 36 + appraisal);

    // Only Enter goes on.
    game_->keys({"Escape", "Up", "s"});
    game_->keys({"Enter"});
    expectClosingScreen(" CONGRATULATIONS!", wealth);
    EXPECT_EQ(game_->text(8, 24, 30), "YOUR TOTAL WEALTH IS:" + money(wealth));
    endWithKey();
    EXPECT_EQ(folder_.readFile("VORNA.TOP"), formatRecord(wealth) + "\r\n");

    // A second game in the same folder shows that best on its closing screen.
    startAtBriefing({.fixedSeed = false});
    startExpedition();
    game_->keys({"Escape"});
    expectClosingScreen("THANKS FOR PLAYING!", wealth);
    // The line with the total wealth belongs to the find; after Escape its place is blank.
    EXPECT_EQ(game_->text(8, 24, 21), std::string(21, ' '));
    endWithKey();
    // The second game ends with its opening money, below the best, so the file stays as it was.
    EXPECT_EQ(folder_.readFile("VORNA.TOP"), formatRecord(wealth) + "\r\n");
}

TEST_F(GameOutcomes, BankruptcyThenSStartsANewGameAtTheBriefing) {
    // This best lies below the opening money of 25000 but above a bankrupt game's zero, so it
    // shows which result was recorded.
    folder_.writeFile("VORNA.TOP", "12345\r\n");
    startAtBriefing();
    startExpedition();
    goBankrupt();
    // Keys other than S and Q leave the message waiting.
    game_->keys({"Enter", "Escape", "x"});
    game_->keys({"s"});
    ASSERT_TRUE(game_->waitFor(briefingTitle)) << screen();
    startExpedition();
    EXPECT_EQ(game_->text(18, 66, 3), " 1 ");
    // The square beside the marker is undug again, which shows that the trenches of the bankrupt
    // game are gone.
    EXPECT_EQ(game_->text(10, 41, 1), glyphs("\xB0"));
    EXPECT_EQ(game_->text(20, 29, 4), "  6'");
    game_->keys({"Escape"});
    // The new game spent nothing, so its 25000 replaces the planted 12345.
    expectClosingScreen("THANKS FOR PLAYING!", 25000);
    endWithKey();
    EXPECT_EQ(folder_.readFile("VORNA.TOP"), "25000\r\n");
}

TEST_F(GameOutcomes, BankruptcyThenQQuitsAndKeepsTheBest) {
    folder_.writeFile("VORNA.TOP", "12345\r\n");
    startAtBriefing();
    startExpedition();
    goBankrupt();
    game_->keys({"Enter", "q"});
    // The bankrupt game counts as zero and cannot beat the planted best.
    expectClosingScreen("THANKS FOR PLAYING!", 12345);
    EXPECT_EQ(game_->text(8, 24, 21), std::string(21, ' '));
    endWithKey();
    EXPECT_EQ(folder_.readFile("VORNA.TOP"), "12345\r\n");
}

TEST_F(GameOutcomes, EscMidGameGoesToTheClosingScreenAndAnyKeyEndsOnACleanScreen) {
    startAtBriefing();
    startExpedition();
    // At the start the block tool reaches 8 squares of the dig area.
    game_->keys({"s"});
    ASSERT_TRUE(game_->waitForTextAt(22, 71, money(25000 - 8 * 36))) << screen();
    game_->keys({"Escape"});
    // Eight squares at $36 cost $288, which leaves the $24,712 found in the file below.
    expectClosingScreen("THANKS FOR PLAYING!", 25000 - 8 * 36);
    EXPECT_EQ(game_->text(15, 14, 21), "GRAYLANTERN<<<<<<<<<<");
    EXPECT_EQ(game_->text(16, 14, 21), "SOFTWARE   >>>>>>>>>>");
    endWithKey("Up");
    for (const auto& row : game_->pane().captureText()) {
        // Captured rows come without trailing blanks, so a cleared row is an empty string.
        EXPECT_EQ(row, "");
    }
    EXPECT_EQ(game_->errorOutput(), "");
    EXPECT_EQ(folder_.readFile("VORNA.TOP"), "24712\r\n");
}

} // namespace
} // namespace vorna::e2e
