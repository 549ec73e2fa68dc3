/*
 * Checks how an action's squares become work units, cost and remaining money, and how the panel
 * shows them. The tests set the count of squares themselves instead of digging, call the charge,
 * and read the figures off the screen. Totals carry over from one charge to the next within a
 * test.
 */
#include "game/flow/phases.h"
#include "tests/support/game_fixture.h"

#include <gtest/gtest.h>

namespace vorna::testing {
namespace {

// A fresh game starts with $25,000 and totals of zero, from which the expected figures follow.
class WorkAccounting : public ::testing::Test {
protected:
    void SetUp() override { fixture.startAtCommandLoop(); }
    // Stands in for a tool, which leaves its count in squaresDug before the work is charged.
    std::optional<Phase> charge(float squares) {
        fixture.game.state.squaresDug = squares;
        return chargeWork(fixture.game);
    }
    // The figures as text with their leading blanks, so that alignment is checked as well.
    struct Panel {
        std::string actionUnits, totalUnits, actionCost, totalCost, wealth;
    };
    // Copies the screen as it is now, so it has to be called again after a later charge. The
    // fields of units end at column 57 and those of money at column 79.
    Panel panel() const {
        return {fixture.screenText(20, 54, 4), fixture.screenText(21, 53, 5),
                fixture.screenText(20, 72, 8), fixture.screenText(21, 71, 9),
                fixture.screenText(22, 71, 9)};
    }
    GameFixture fixture;
};

TEST_F(WorkAccounting, ChargesEighteenUnitsAndThirtySixDollarsASquare) {
    // 21 squares x 18 = 378 units, at $2 a unit $756, which leaves 25,000 - 756 = 24,244.
    EXPECT_EQ(charge(21), std::nullopt);
    Panel shown = panel();
    EXPECT_EQ(shown.actionUnits, " 378");
    EXPECT_EQ(shown.totalUnits, "  378");
    EXPECT_EQ(shown.actionCost, "    $756");
    EXPECT_EQ(shown.totalCost, "     $756");
    EXPECT_EQ(shown.wealth, "  $24,244");

    // The action's figures are replaced while the totals grow: 27 x 18 = 486 units and 378 + 486 =
    // 864, $972 and 756 + 972 = 1,728.
    charge(27);
    shown = panel();
    EXPECT_EQ(shown.actionUnits, " 486");
    EXPECT_EQ(shown.totalUnits, "  864");
    EXPECT_EQ(shown.actionCost, "    $972");
    EXPECT_EQ(shown.totalCost, "   $1,728");
    EXPECT_EQ(shown.wealth, "  $23,272");
    EXPECT_EQ(fixture.colours(20, 54), 0x0F);
    EXPECT_EQ(fixture.colours(22, 79), 0x0F);
}

TEST_F(WorkAccounting, AnActionOfNoSquaresRewritesAllFiguresAndChargesNothing) {
    charge(1);
    fixture.console.moveCursor(20, 54);
    // Spoils the units field, so that the 0 expected below can only come from a rewrite.
    fixture.console.writeText("????", false);
    charge(0);
    const Panel shown = panel();
    EXPECT_EQ(shown.actionUnits, "   0");
    EXPECT_EQ(shown.totalUnits, "   18");
    EXPECT_EQ(shown.actionCost, "      $0");
    EXPECT_EQ(shown.totalCost, "      $36");
    EXPECT_EQ(shown.wealth, "  $24,964");
}

// Money is cut off at 0 when the cost is greater, and reaching 0 exactly ends the game too.
TEST_F(WorkAccounting, MoneyNeverGoesBelowZeroAndZeroMeansBankruptcy) {
    struct Case {
        float money;
        float squares;
        std::optional<Phase> next;
        float left;
    };
    // One square costs $36, so 36 leaves 0 and 37 leaves 1, the smallest whole sum to go on with.
    // 21 squares cost $756, far above 100, and still leave 0.
    const Case cases[] = {
        {36, 1, Phase::declareBankruptcy, 0},
        {100, 21, Phase::declareBankruptcy, 0},
        {37, 1, std::nullopt, 1},
    };
    for (const Case& c : cases) {
        fixture.game.state.wealth = c.money;
        EXPECT_EQ(charge(c.squares), c.next) << c.money;
        EXPECT_EQ(fixture.game.state.wealth, c.left);
    }
    // The panel must show the sum after the cut: $0, not 10 - 36 = -26.
    fixture.game.state.wealth = 10;
    charge(1);
    EXPECT_EQ(panel().wealth, "       $0");
}

TEST_F(WorkAccounting, TheRefusalToneIsShortAndLow) {
    playRefusalTone(fixture.game);
    ASSERT_EQ(fixture.device.tones().size(), 1U);
    EXPECT_EQ(fixture.device.tones()[0].frequencyHz, 50);
    EXPECT_NEAR(static_cast<double>(fixture.device.tones()[0].duration.count()), 113286, 10);
}

} // namespace
} // namespace vorna::testing
