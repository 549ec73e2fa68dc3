/*
 * Checks what the game does once the marker is on the treasure: panel, tone, appraisal, the wait
 * for Enter and the phase that follows. The tests type keys first and then run the find phase,
 * which gives the next phase or nothing while it still waits. Where an appraisal is predicted, its
 * fraction comes from a second game started the same way, so the two random number generators must
 * stay in step.
 */
#include "console/number_format.h"
#include "console/rounding.h"
#include "game/flow/phases.h"
#include "tests/support/game_fixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace vorna::testing {
namespace {

// The high digit is the background and the low digit the text: the upper 0xE is the blink bit 8
// plus brown 6, the lower 0xE is yellow.
constexpr std::uint8_t blinkingYellowOnBrown = 0xEE;
constexpr std::uint8_t yellowOnRed = 0x4E;

// All three lines are 56 characters wide, as the window is from column 13 to column 68, so
// comparing a whole row checks the padding too.
const std::string foundLine = "            CONGRATULATIONS - YOU HAVE FOUND            ";
const std::string nextExpeditionLine = "         PRESS RETURN/ENTER FOR NEXT EXPEDITION         ";
const std::string finalTallyLine = "           PRESS RETURN/ENTER FOR FINAL TALLY           ";

// The game in its command loop with the marker on the treasure square, and a twin game set up
// the same way whose random numbers run in step with it.
class TreasureFind : public ::testing::Test {
protected:
    void SetUp() override {
        fixture.startAtCommandLoop();
        twin.startAtCommandLoop();
        fixture.moveMarkerTo(static_cast<int>(fixture.game.state.treasureRow),
                             static_cast<int>(fixture.game.state.treasureColumn));
        drawViewport(fixture.game);
    }
    // The find over the keys typed so far, or std::nullopt while it still waits for Enter.
    std::optional<Phase> find() { return fixture.runScripted(Phase::findTreasure); }
    // The fraction the find is due to draw next.
    float nextDraw() { return twin.console.randomFraction(); }
    GameFixture fixture;
    GameFixture twin;
    GameState& state = fixture.game.state;
};

TEST_F(TreasureFind, ShowsThePanelOverTheWindowAndSoundsTheFindTone) {
    // Read before the find, because row 6 lies between the panel's two pairs of rows and must come
    // through unchanged.
    const std::string siteRow = fixture.screenText(6, 13, 56);
    fixture.device.type(ControlCode::enter);
    find();

    EXPECT_EQ(fixture.screenText(10, 40, 1), "+");
    EXPECT_EQ(fixture.colours(10, 40), blinkingYellowOnBrown);
    EXPECT_EQ(fixture.screenText(4, 13, 56), foundLine);
    EXPECT_EQ(fixture.screenText(5, 13, 56), fixture.game.treasureNames[1]);
    EXPECT_EQ(fixture.screenText(15, 13, 32), std::string(9, ' ') + "      APPRAISED VALUE: ");
    EXPECT_EQ(fixture.screenText(15, 45, 9), formatPicture("$$######,", state.appraisal));
    EXPECT_EQ(fixture.screenText(16, 13, 56), nextExpeditionLine);
    for (const int row : {4, 5, 15, 16}) {
        EXPECT_EQ(fixture.colours(row, 13), yellowOnRed) << row;
        EXPECT_EQ(fixture.colours(row, 68), yellowOnRed) << row;
    }
    EXPECT_EQ(fixture.screenText(6, 13, 56), siteRow);
    EXPECT_NE(fixture.colours(6, 13), yellowOnRed);

    // A separate console plays the same tone, which gives the expected duration in the device's
    // own units.
    ScriptedConsole reference;
    reference.console.playTone(880, 5);
    ASSERT_FALSE(fixture.device.tones().empty());
    EXPECT_EQ(fixture.device.tones().back().frequencyHz, 880);
    EXPECT_EQ(fixture.device.tones().back().duration, reference.device.tones().at(0).duration);
}

TEST_F(TreasureFind, AppraisesFromExactlyOneDrawAndBanksItOnlyAfterEnter) {
    // Taken once and before the find: a second call would move the twin on and break the
    // comparison of generator states below.
    const float r = nextDraw();
    const float wealthBefore = state.wealth;
    fixture.device.type(ControlCode::escape, "psSt ");
    fixture.device.press(ScanCode::up);
    fixture.device.press(ScanCode::del);

    EXPECT_EQ(find(), std::nullopt);
    // With r = 0.5 this is 2500 + 5000 = 7500. The appraisal is settled while the find still waits
    // for Enter.
    EXPECT_EQ(state.appraisal, std::floor(5000 * r) + 5000);
    EXPECT_EQ(fixture.console.randomState(), twin.console.randomState());
    EXPECT_EQ(state.expedition, 1);
    EXPECT_EQ(state.wealth, wealthBefore);
    EXPECT_EQ(fixture.screenText(4, 13, 56), foundLine);

    fixture.device.type(ControlCode::enter);
    EXPECT_EQ(find(), Phase::beginExpedition);
    EXPECT_EQ(state.expedition, 2);
    EXPECT_EQ(state.wealth, wealthBefore + state.appraisal);
    EXPECT_EQ(fixture.device.pendingKeys(), 0U);
}

TEST_F(TreasureFind, TheExpeditionNumberChoosesTextBonusClosingLineAndNextPhase) {
    struct Case {
        float expedition;
        int treasure;
        float bonus;
        std::string closingLine; // empty: row 16 keeps the site view
        Phase next;
    };
    // The bonus and the final tally line need exactly 10, while the treasure follows the rounded
    // number: 2.5 goes to the even 2, 9.6 to 10. After 9.4 comes 10.4, which still rounds to site
    // 10, so play goes on.
    const Case cases[] = {
        {1, 1, 0, nextExpeditionLine, Phase::beginExpedition},
        {9, 9, 0, nextExpeditionLine, Phase::beginExpedition},
        {10, 10, 200000, finalTallyLine, Phase::showFinalTally},
        {2.5F, 2, 0, nextExpeditionLine, Phase::beginExpedition},
        {9.4F, 9, 0, nextExpeditionLine, Phase::beginExpedition},
        // 10.6 would be site 11, which does not exist: the game ends instead.
        {9.6F, 10, 0, nextExpeditionLine, Phase::showFinalTally},
        {10.4F, 10, 0, "", Phase::showFinalTally},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expedition);
        // Drawing the window again removes the panel of the case before, so row 16 holds the site
        // view that an empty closing line is compared with.
        drawViewport(fixture.game);
        const std::string windowRow = fixture.screenText(16, 13, 56);
        const float r = nextDraw();
        state.expedition = c.expedition;
        state.wealth = 1000;
        fixture.device.type(ControlCode::enter);

        EXPECT_EQ(find(), c.next);
        EXPECT_EQ(fixture.screenText(5, 13, 56), fixture.game.treasureNames[c.treasure]);
        EXPECT_EQ(state.appraisal, std::floor(5000 * r) + 5000 + c.bonus);
        EXPECT_EQ(fixture.screenText(16, 13, 56),
                  c.closingLine.empty() ? windowRow : c.closingLine);
        EXPECT_EQ(state.expedition, c.expedition + 1);
        EXPECT_EQ(state.wealth, 1000 + state.appraisal);
    }
}

} // namespace
} // namespace vorna::testing
