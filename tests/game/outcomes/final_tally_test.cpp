/*
 * Checks the closing tally: the screen it draws, the best game it stores in VORNA.TOP and how it
 * stops when that file cannot be read. Most tests put values into the game state and the file, run
 * the tally phase, then read back screen cells, colours and file bytes. With no key typed the
 * tally stays waiting on its screen, which is when the screen can be examined. The last two tests
 * reach the tally by way of earlier phases instead, once through Esc and once by finding all ten
 * treasures.
 */
#include "console/number_format.h"
#include "game/flow/phases.h"
#include "tests/support/game_fixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace vorna::testing {
namespace {

// Text-mode attributes hold the background in the high four bits and the foreground in the low
// four, so 0x1F is colour 15 on colour 1.
constexpr std::uint8_t greyOnBlack = 0x07;
constexpr std::uint8_t whiteOnBlue = 0x1F;
const std::string bestFile = "VORNA.TOP";

// A game in its command loop, ready to be closed.
class FinalTally : public ::testing::Test {
protected:
    void SetUp() override { fixture.startAtCommandLoop(); }
    // The tally over the keys typed so far; std::nullopt while the closing screen waits.
    std::optional<Phase> tally() { return fixture.runScripted(Phase::showFinalTally); }
    void storeBest(const std::string& bytes) { fixture.folder.writeFile(bestFile, bytes); }
    std::string storedBest() const { return fixture.folder.readFile(bestFile); }
    GameFixture fixture;
    // Refers into the fixture, so it must stay declared after it: members are initialised in the
    // order of their declaration.
    GameState& state = fixture.game.state;
};

TEST_F(FinalTally, TheClosingScreenOfACompletedGame) {
    state.expedition = 11;
    state.wealth = 234567;
    EXPECT_EQ(tally(), std::nullopt);

    EXPECT_EQ(fixture.screenText(1, 1, 3), "A..");
    EXPECT_EQ(fixture.colours(1, 1), greyOnBlack);
    EXPECT_EQ(fixture.screenText(4, 1, 12), "D...........");
    EXPECT_EQ(fixture.colours(4, 12), greyOnBlack);
    EXPECT_EQ(fixture.colours(4, 69), greyOnBlack);
    EXPECT_EQ(fixture.screenText(23, 1, 1), "W");
    // Four corners and a middle cell of the blue box. It spans columns 13 to 68, so columns 12 and
    // 69 in the checks above must still be grey.
    for (const auto& [row, column] : {std::pair{4, 13}, {4, 68}, {16, 13}, {16, 68}, {11, 40}}) {
        EXPECT_EQ(fixture.colours(row, column), whiteOnBlue) << row << "," << column;
    }
    EXPECT_EQ(fixture.screenText(4, 13, 56), std::string(56, ' '));
    EXPECT_EQ(fixture.screenText(6, 30, 17), " CONGRATULATIONS!");
    EXPECT_EQ(fixture.screenText(8, 24, 30),
              "YOUR TOTAL WEALTH IS:" + formatPicture("$$######,", 234567));
    EXPECT_EQ(fixture.screenText(10, 28, 25),
              "Your best game: " + formatPicture("$$######,", 234567));
    EXPECT_EQ(fixture.screenText(12, 33, 13), "Press any key");

    // Index 0 is column 14. The first line's last mark is at index 52, column 66, and the second's
    // at index 53, column 67; each text is read one cell further to show that a blank follows.
    const std::string first = fixture.screenText(15, 14, 54);
    const std::string second = fixture.screenText(16, 14, 55);
    EXPECT_EQ(first.substr(0, 35), "GRAYLANTERN<<<<<<<<<<" + std::string(14, ' '));
    EXPECT_EQ(second.substr(0, 35), "SOFTWARE   >>>>>>>>>>" + std::string(14, ' '));
    EXPECT_NE(first[35], ' ');
    EXPECT_NE(first[52], ' ');
    EXPECT_EQ(first[53], ' ');
    EXPECT_NE(second[35], ' ');
    EXPECT_NE(second[53], ' ');
    EXPECT_EQ(second[54], ' ');
}

// The value 11.5 shows that the number must equal 11, not merely reach it. The completed case runs
// first on the same screen, so the later blanks in row 8 also show that its wealth line does not
// linger.
TEST_F(FinalTally, OnlyExpeditionElevenCountsAsCompleted) {
    const std::pair<float, bool> cases[] = {{11, true}, {10, false}, {3, false}, {11.5F, false}};
    for (const auto& [expedition, completed] : cases) {
        SCOPED_TRACE(expedition);
        state.expedition = expedition;
        EXPECT_EQ(tally(), std::nullopt);
        EXPECT_EQ(fixture.screenText(6, 30, 19),
                  completed ? " CONGRATULATIONS!  " : "THANKS FOR PLAYING!");
        EXPECT_EQ(fixture.screenText(8, 24, 21),
                  completed ? "YOUR TOTAL WEALTH IS:" : std::string(21, ' '));
    }
}

TEST_F(FinalTally, TheBestGameFileKeepsTheLargerValueAsOneRecordLine) {
    struct Case {
        std::string stored;
        float wealth;
        std::string written;
    };
    // Only the first field of the first line counts: "40000,7" followed by "12" reads as 40000,
    // and the rewrite drops the rest. Text that is no number loses even to 100, and a negative
    // best loses to 0. A stored fraction survives the rewrite.
    const Case cases[] = {
        {"25000\r\n", 30000, "30000\r\n"},
        {"40000\r\n", 30000, "40000\r\n"},
        {" 30000 \r\n", 30000, "30000\r\n"},
        {"40000,7\r\n12\r\n", 100, "40000\r\n"},
        {"40000\r\n99999\r\n", 100, "40000\r\n"},
        {"HELLO\r\n", 100, "100\r\n"},
        {"-5\r\n", 0, "0\r\n"},
        {"25000.5\r\n", 0, "25000.5\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        storeBest(c.stored);
        state.wealth = c.wealth;
        EXPECT_EQ(tally(), std::nullopt);
        EXPECT_EQ(storedBest(), c.written);
        // The screen must agree with the best held in the state, whichever of the two values won.
        EXPECT_EQ(fixture.screenText(10, 44, 9), formatPicture("$$######,", state.bestWealth));
    }
}

TEST_F(FinalTally, AFileThatCannotBeReadStopsTheGameWithoutTouchingIt) {
    // No value stands for a missing file. Blanks without a line end hold no field, so they give
    // the same error as an empty file.
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, "File not found"},
        {"", "Input past end of file"},
        {"    ", "Input past end of file"},
    };
    for (const auto& [stored, message] : cases) {
        SCOPED_TRACE(message);
        // Each case stops its game with an error, so each gets a game and a folder of its own.
        GameFixture game;
        game.startAtCommandLoop();
        std::filesystem::remove(game.folder.path() / bestFile);
        if (stored) {
            game.folder.writeFile(bestFile, *stored);
        }
        // The report empties the type-ahead, so its key comes while it waits.
        game.device.answer(" ");

        EXPECT_EQ(game.run(Phase::showFinalTally), endedWith(1));
        EXPECT_EQ(game.game.stopReason.rfind(message + " in module", 0), 0U)
            << game.game.stopReason;
        EXPECT_NE(game.screenText(12, 33, 13), "Press any key");
        EXPECT_EQ(game.folder.exists(bestFile), stored.has_value());
        if (stored) {
            EXPECT_EQ(game.folder.readFile(bestFile), *stored);
        }
        // Twelve entries with the best-game file and eleven without it: the failed tally neither
        // creates the file nor leaves another one behind.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(game.folder.path()),
                                std::filesystem::directory_iterator()),
                  stored ? 12 : 11);
    }
}

TEST_F(FinalTally, AnyKeyClearsTheScreenAndEndsTheProgram) {
    for (const KeyEvent key :
         {KeyEvent::character('x'), KeyEvent::control(ControlCode::enter),
          KeyEvent::control(ControlCode::escape), KeyEvent::extended(ScanCode::up)}) {
        fixture.device.press(key);
        EXPECT_EQ(tally(), Phase::ended);
        // The tally must have taken the key itself, or it would remain for whatever reads the
        // keyboard next.
        EXPECT_EQ(fixture.device.pendingKeys(), 0U);
        for (const auto& [row, column] : {std::pair{1, 1}, {6, 30}, {16, 67}, {25, 80}}) {
            EXPECT_EQ(fixture.screenText(row, column, 1), " ");
            EXPECT_EQ(fixture.colours(row, column), greyOnBlack);
        }
    }
}

TEST_F(FinalTally, EscMidGameRaisesTheStoredBest) {
    storeBest("1000\r\n");
    fixture.device.type(ControlCode::escape);

    // Starts in the command loop, so the Esc has to lead to the tally, which then waits because no
    // second key was typed.
    EXPECT_EQ(fixture.run(Phase::runCommandLoop), waitingIn(Phase::showFinalTally));
    EXPECT_EQ(storedBest(), "25000\r\n");
    EXPECT_EQ(fixture.screenText(6, 30, 19), "THANKS FOR PLAYING!");
    // The amount fills nine columns, so $25,000 has two blanks before it, besides the one after
    // the colon.
    EXPECT_EQ(fixture.screenText(10, 28, 25), "Your best game:   $25,000");
}

// Calls the phase functions one by one and checks the phase that each hands back, so a wrong turn
// fails at its own site.
TEST(WholeGame, TenFindsEarnTheBonusAndTheCongratulations) {
    GameFixture fixture;
    GameState& state = fixture.game.state;
    fixture.startAtCommandLoop();
    for (int site = 1; site <= 10; ++site) {
        SCOPED_TRACE(site);
        fixture.moveMarkerTo(static_cast<int>(state.treasureRow),
                             static_cast<int>(state.treasureColumn));
        fixture.device.type("p");
        ASSERT_EQ(runCommandLoop(fixture.game), Phase::findTreasure);
        // Taken after the command loop, so that the difference below is the find's alone.
        const float wealthBefore = state.wealth;
        fixture.device.type(ControlCode::enter);
        const Phase next = findTreasure(fixture.game);
        EXPECT_EQ(state.wealth, wealthBefore + state.appraisal);
        // The bonus is part of the tenth appraisal, so no earlier one may reach 205000.
        EXPECT_EQ(state.appraisal >= 205000, site == 10);
        if (site < 10) {
            ASSERT_EQ(next, Phase::beginExpedition);
            ASSERT_EQ(beginExpedition(fixture.game), Phase::drawExpeditionScreen);
            EXPECT_EQ(fixture.game.siteLines[15], "TEST SITE " + std::to_string(site + 1));
            ASSERT_EQ(drawExpeditionScreen(fixture.game), Phase::runCommandLoop);
        } else {
            ASSERT_EQ(next, Phase::showFinalTally);
        }
    }
    // The tenth find also moves the number on, to the one value that the tally takes as completed.
    EXPECT_EQ(state.expedition, 11);

    EXPECT_EQ(fixture.run(Phase::showFinalTally), waitingIn(Phase::showFinalTally));
    EXPECT_EQ(fixture.screenText(6, 30, 17), " CONGRATULATIONS!");
    EXPECT_EQ(fixture.screenText(8, 45, 9), formatPicture("$$######,", state.wealth));
    EXPECT_EQ(fixture.folder.readFile(bestFile), formatRecord(state.wealth) + "\r\n");
}

} // namespace
} // namespace vorna::testing
