/*
 * Drives the command loop with scripted keys and checks what each does to the view, the money, the
 * tones and the next phase. Keys are queued on the fixture's device, then the loop is run until it
 * hands over to another phase or has used them up. The state stays between runs, so a test can go
 * on from where its last run stopped. Whether the window was redrawn is told from a character put
 * over one of its cells beforehand.
 */
#include "game/flow/phases.h"
#include "tests/support/game_fixture.h"

#include <gtest/gtest.h>

namespace vorna::testing {
namespace {

// Starts with the origin at 1,1, where the marker stands on the dig area's top left square, 7,28.
class CommandLoop : public ::testing::Test {
protected:
    void SetUp() override { fixture.startAtCommandLoop(); }
    // The tests get std::nullopt when the keys run out with the loop still in charge, and
    // otherwise the phase that comes next.
    std::optional<Phase> runLoop() { return fixture.runScripted(Phase::runCommandLoop); }
    // A cell of the window that only a redraw overwrites.
    void smudgeWindow() {
        // The cell is the window's top left one, away from the marker and the panel.
        fixture.console.setColors(1, 2);
        fixture.console.moveCursor(4, 13);
        fixture.console.writeText("#", false);
    }
    // Means something only after smudgeWindow, and stays true until the window is smudged again.
    bool redrawn() const { return fixture.screenText(4, 13, 1) != "#"; }
    GameFixture fixture;
};

// A refused move sounds a tone and leaves both the origin and the screen alone. The smudge from
// the first run is still there for the second, where the accepted moves clear it.
TEST_F(CommandLoop, AtTheStartUpAndLeftAreRefusedWithoutARedraw) {
    smudgeWindow();
    fixture.device.press(ScanCode::up);
    fixture.device.press(ScanCode::left);
    EXPECT_EQ(runLoop(), std::nullopt);
    EXPECT_FALSE(redrawn());
    EXPECT_EQ(fixture.device.tones().size(), 2U);
    EXPECT_EQ(fixture.game.state.viewRow, 1);
    EXPECT_EQ(fixture.game.state.viewColumn, 1);

    fixture.device.press(ScanCode::down);
    fixture.device.press(ScanCode::right);
    runLoop();
    EXPECT_TRUE(redrawn());
    EXPECT_EQ(fixture.game.state.viewRow, 2);
    EXPECT_EQ(fixture.game.state.viewColumn, 2);
    EXPECT_EQ(fixture.screenText(19, 29, 4), "  6'");
    EXPECT_EQ(fixture.screenText(20, 29, 4), " 12'");
}

// The origin may reach row 33 and column 84, which puts the marker on 39,111, the far corner of
// the dig area.
TEST_F(CommandLoop, TheFarBoundsAreTheLastAcceptedOrigins) {
    struct Case {
        ScanCode key;
        float start;
        float end;
        bool refused;
    };
    const Case cases[] = {
        {ScanCode::down, 32, 33, false},
        {ScanCode::down, 33, 33, true},
        {ScanCode::right, 83, 84, false},
        {ScanCode::right, 84, 84, true},
    };
    for (const Case& c : cases) {
        // A reference, so that the start value goes into the game's state and the result is read
        // from the same place.
        float& field =
            c.key == ScanCode::down ? fixture.game.state.viewRow : fixture.game.state.viewColumn;
        field = c.start;
        // The device keeps the tones of earlier cases, so only the difference counts.
        const std::size_t tones = fixture.device.tones().size();
        fixture.device.press(c.key);
        runLoop();
        EXPECT_EQ(field, c.end);
        EXPECT_EQ(fixture.device.tones().size(), tones + (c.refused ? 1 : 0));
    }
}

// A refusal holds back the redraw just for its own key. The 'x' has no meaning, yet the window is
// drawn again after it.
TEST_F(CommandLoop, OnlyTheAcceptedKeyAfterARefusedMoveRedraws) {
    smudgeWindow();
    fixture.device.press(ScanCode::up);
    runLoop();
    EXPECT_FALSE(redrawn());
    fixture.device.type("x");
    runLoop();
    EXPECT_TRUE(redrawn());
}

TEST_F(CommandLoop, KeysWithoutAMeaningOnlyRedraw) {
    // The letters of the arrows' scan codes, typed as characters, are no moves.
    const KeyEvent keys[] = {
        KeyEvent::character('H'),          KeyEvent::character('K'),
        KeyEvent::character('M'),          KeyEvent::character(' '),
        KeyEvent::character('7'),          KeyEvent::control(ControlCode::enter),
        KeyEvent::extended(ScanCode::f1),  KeyEvent::extended(ScanCode::home),
        KeyEvent::extended(ScanCode::del), KeyEvent::extended(ScanCode::f11),
    };
    for (const KeyEvent key : keys) {
        // Smudged for every key, or the redraw of the first would pass for all of them.
        smudgeWindow();
        fixture.device.press(key);
        runLoop();
        EXPECT_TRUE(redrawn()) << int(key.code);
    }
    EXPECT_EQ(fixture.game.state.viewRow, 1);
    EXPECT_EQ(fixture.game.state.viewColumn, 1);
    EXPECT_EQ(fixture.game.state.wealth, 25000);
    EXPECT_TRUE(fixture.device.tones().empty());
}

// The cases run in order on the same ground, and each count depends on what the keys before it
// have dug.
TEST_F(CommandLoop, ToolKeysInEitherCaseDigAndRedraw) {
    struct Case {
        std::string_view key;
        int squares;
    };
    // At 7,28 the block digs 2 x 4 = 8 squares. The trench covers 14, of which the block has
    // opened 4, leaving 10. The probe then marks the open square under the marker and counts 1,
    // and the capitals find nothing more to do.
    const Case cases[] = {{"s", 8}, {"S", 0}, {"t", 10}, {"T", 0}, {"p", 1}, {"P", 0}};
    for (const Case& c : cases) {
        smudgeWindow();
        fixture.device.type(c.key);
        runLoop();
        EXPECT_EQ(fixture.game.state.squaresDug, c.squares) << c.key;
        EXPECT_TRUE(redrawn()) << c.key;
    }
    // The first probe marked the uncovered square; the second found nothing and was refused.
    EXPECT_EQ(fixture.device.tones().size(), 1U);
}

TEST_F(CommandLoop, EscGoesStraightToTheClosingTally) {
    fixture.device.press(ScanCode::right);
    // The move right has put the marker on 7,29, so the block reaches columns 28 to 32.
    fixture.device.type("s", ControlCode::escape);
    // Next to the dig area's corner the block tool uncovers two rows of five.
    const float money = 25000 - 10 * 36;
    // Neither the move nor Esc costs anything, so the ten squares' $360 is all that is gone:
    // 25,000 - 360 = 24,640.
    EXPECT_EQ(runLoop(), Phase::showFinalTally);
    EXPECT_EQ(fixture.game.state.wealth, money);
    EXPECT_TRUE(fixture.device.tones().empty());
}

// 200 refused moves and an Esc typed ahead: the refusals that the type-ahead queue holds sound
// their tones and the rest are lost, Esc with them; the next Esc ends the expedition at once.
TEST_F(CommandLoop, RefusedKeysTypedAheadHoldUpTheGameOnlyForAQueueOfTones) {
    for (int i = 0; i < 200; ++i) {
        fixture.device.press(ScanCode::left);
    }
    fixture.device.type(ControlCode::escape);
    // Supplies the later Esc. The one typed ahead is lost with the keys that did not fit the
    // queue, so the loop could not end on it.
    fixture.device.answer(std::string(1, charOf(ControlCode::escape)));
    EXPECT_EQ(runLoop(), Phase::showFinalTally);
    // The two read before the first wait, then the fifteen queued during it.
    EXPECT_EQ(fixture.device.tones().size(), 17U);
    // Bounds the delay by the few refusals that were kept, not by the 200 keys pressed.
    EXPECT_LT(fixture.device.elapsed(), std::chrono::seconds(2));
}

// The phase returned by the tool leaves the loop unchanged. The starting money covers the probe,
// so the find is not overtaken by bankruptcy.
TEST_F(CommandLoop, AProbeOnTheTreasureHandsOverToTheFind) {
    fixture.moveMarkerTo(static_cast<int>(fixture.game.state.treasureRow),
                         static_cast<int>(fixture.game.state.treasureColumn));
    fixture.device.type("P");
    EXPECT_EQ(runLoop(), Phase::findTreasure);
}

// The block digs ten squares for $360, more than the $100 left. The panel must already show $0
// when the loop hands over.
TEST_F(CommandLoop, RunningOutOfMoneyHandsOverToBankruptcy) {
    fixture.game.state.wealth = 100;
    fixture.device.press(ScanCode::right);
    fixture.device.type("s");
    EXPECT_EQ(runLoop(), Phase::declareBankruptcy);
    EXPECT_EQ(fixture.screenText(22, 71, 9), "       $0");
}

} // namespace
} // namespace vorna::testing
