/*
 * Covers choosing a site by number after J at the briefing. selectSite reads a line, asks again
 * until the number is in range and stores it unrounded as the expedition; beginExpedition then
 * loads the site it rounds to, and drawExpeditionScreen shows the briefing or goes straight to the
 * command loop. The tests queue whole lines of keys first and then call the phases in that order.
 */
#include "game/flow/phases.h"
#include "tests/support/game_fixture.h"

#include <gtest/gtest.h>
#include <string>

namespace vorna::testing {
namespace {

// 40 characters, so from column 20 the typed entry begins at column 60.
const std::string sitePrompt = "ENTER SITE # (1 - 10) AND PRESS RETURN: ";

// The first briefing has been answered with J.
class SiteSelection : public ::testing::Test {
protected:
    void SetUp() override {
        startProgram(fixture.game);
        startNewGame(fixture.game);
        beginExpedition(fixture.game);
        fixture.device.type("j");
        // FAIL in SetUp is fatal, so the test body is skipped when the game is not at site
        // selection.
        if (drawExpeditionScreen(fixture.game) != Phase::selectSite) {
            FAIL() << "J at the briefing did not lead to site selection";
        }
    }
    // The phase after the briefing, or std::nullopt when the briefing waits for its key.
    std::optional<Phase> drawScreen() { return fixture.runScripted(Phase::drawExpeditionScreen); }
    std::string row(int r) const { return fixture.screenText(r, 13, 56); }
    GameFixture fixture;
};

TEST_F(SiteSelection, BlanksTheWindowAndPromptsAtRowEight) {
    fixture.device.type("4", ControlCode::enter);

    EXPECT_EQ(selectSite(fixture.game), Phase::beginExpedition);
    EXPECT_EQ(fixture.screenText(8, 20, 41), sitePrompt + "4");
    EXPECT_EQ(fixture.screenText(8, 13, 7), std::string(7, ' '));
    for (const int r : {4, 7, 9, 16}) {
        EXPECT_EQ(row(r), std::string(56, ' ')) << r;
        EXPECT_EQ(fixture.colours(r, 13), 0x0F) << r;
        EXPECT_EQ(fixture.colours(r, 68), 0x0F) << r;
    }
    EXPECT_EQ(fixture.colours(4, 69), 0x07);
}

TEST_F(SiteSelection, OutOfRangeNumbersAreAskedAgainOnAFreshlyBlankedWindow) {
    // 10.5 is refused although halves round to the even number and it would give site 10: the
    // range applies to the number as typed. An empty or blank line is handled like an out-of-range
    // number, without the redo message.
    for (const std::string entry : {"0", "-1", "11", "10.5", "", "   "}) {
        SCOPED_TRACE("entry \"" + entry + "\"");
        fixture.device.type(entry, ControlCode::enter, "3", ControlCode::enter);

        EXPECT_EQ(selectSite(fixture.game), Phase::beginExpedition);
        EXPECT_EQ(fixture.game.state.expedition, 3);
        // The three blanks after the 3 show that a longer entry such as 10.5 was wiped before the
        // second prompt.
        EXPECT_EQ(fixture.screenText(8, 20, 44), sitePrompt + "3   ");
        EXPECT_EQ(row(9), std::string(56, ' '));
        EXPECT_EQ(row(10), std::string(56, ' '));
    }
}

TEST_F(SiteSelection, ALineThatIsNoNumberIsAskedAgainBelowWithoutBlanking) {
    fixture.device.type("abc", ControlCode::enter, "3", ControlCode::enter);

    EXPECT_EQ(selectSite(fixture.game), Phase::beginExpedition);
    EXPECT_EQ(fixture.game.state.expedition, 3);
    // The refused text stays on row 8, while the message and the new prompt start at column 1,
    // outside the window.
    EXPECT_EQ(fixture.screenText(8, 20, 43), sitePrompt + "abc");
    EXPECT_EQ(fixture.screenText(10, 1, 15), "Redo from start");
    EXPECT_EQ(fixture.screenText(11, 1, 41), sitePrompt + "3");
}

TEST_F(SiteSelection, AnAcceptedNumberIsKeptAsTypedAndItsRoundedSiteIsSetUp) {
    struct Case {
        std::string entry;
        float expedition;
        int site;
        bool briefing;
    };
    // Halves go to the even site: 2.5 gives 2 and 3.5 gives 4. The briefing needs an expedition of
    // exactly 1, so 1.2 loads site 1 but skips it.
    const Case cases[] = {
        {"1", 1, 1, true},       {"10", 10, 10, false},   {"2.5", 2.5F, 2, false},
        {"3.5", 3.5F, 4, false}, {"1.2", 1.2F, 1, false}, {"9.9", 9.9F, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        fixture.device.type(c.entry, ControlCode::enter);

        ASSERT_EQ(selectSite(fixture.game), Phase::beginExpedition);
        EXPECT_EQ(fixture.game.state.expedition, c.expedition);
        EXPECT_EQ(beginExpedition(fixture.game), Phase::drawExpeditionScreen);
        EXPECT_EQ(fixture.game.siteLines[15], "TEST SITE " + std::to_string(c.site));
        // No key is queued at this point, so a briefing shows up as std::nullopt.
        EXPECT_EQ(drawScreen(), c.briefing ? std::nullopt : std::optional(Phase::runCommandLoop));
    }
}

} // namespace
} // namespace vorna::testing
