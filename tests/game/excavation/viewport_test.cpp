#include "game/flow/phases.h"
#include "tests/support/game_fixture.h"

#include <gtest/gtest.h>

namespace vorna::testing {
namespace {

// Keeps the buried grid as the start leaves it, since only the surface is drawn.
class Viewport : public ::testing::Test {
protected:
    void SetUp() override { fixture.startAtCommandLoop(); }
    // Sets the origin directly, without the command loop's bounds, so a test must pass one that is
    // in range: rows 1 to 33, columns 1 to 84.
    void drawAt(float viewRow, float viewColumn) {
        fixture.game.state.viewRow = viewRow;
        fixture.game.state.viewColumn = viewColumn;
        drawViewport(fixture.game);
    }
    // The grid's side of the comparison: one window line, starting at the given square.
    std::string gridText(int row, int column) const {
        return std::string(fixture.game.siteGrid.surfaceRun(row, column, siteWindowColumns));
    }
    GameFixture fixture;
};

TEST_F(Viewport, AtTheOriginShowsTheDatumMarkAboveLeftOfTheMarker) {
    drawAt(1, 1);
    for (int i = 0; i < 13; ++i) {
        std::string shown = fixture.screenText(4 + i, 13, 56);
        if (i == 6) {
            EXPECT_EQ(shown[27], '+');
            shown[27] = fixture.surface(7, 28);
        }
        EXPECT_EQ(shown, gridText(1 + i, 1)) << "window line " << i;
        EXPECT_EQ(fixture.colours(4 + i, 13), 0x6F);
        EXPECT_EQ(fixture.colours(4 + i, 68), 0x6F);
    }
    // Screen 9,39 is grid square 6,27, one up and one left of the marker. The mark belongs to the
    // grid, as the line comparison above included it.
    EXPECT_EQ(fixture.screenText(9, 39, 1), "\x7f");
    EXPECT_EQ(fixture.screenText(19, 29, 4), "  3'");
    EXPECT_EQ(fixture.screenText(20, 29, 4), "  6'");
    EXPECT_EQ(fixture.colours(19, 29), 0x0F);
}

// The last line shown is grid row 33 + 12 = 45. Neither line compared holds the marker, so no
// character needs replacing.
TEST_F(Viewport, AtTheLargestOriginShowsTheFarCorner) {
    drawAt(33, 84);
    EXPECT_EQ(fixture.screenText(4, 13, 56), gridText(33, 84));
    EXPECT_EQ(fixture.screenText(16, 13, 56), gridText(45, 84));
    EXPECT_EQ(fixture.screenText(19, 29, 4), "252'");
    EXPECT_EQ(fixture.screenText(20, 29, 4), "198'");
}

TEST_F(Viewport, TheMarkerChangesColourOnlyOverAFullBlock) {
    struct Case {
        char square;
        std::uint8_t colours;
    };
    // With the origin at 6,14 the marker stands on 6 + 6 = 12, 14 + 27 = 41, the square changed
    // here.
    for (const Case c :
         {Case{fullBlock, 0x76}, Case{unexcavatedGround, 0x6F}, Case{openGround, 0x6F},
          Case{probeMark, 0x6F}, Case{static_cast<char>(178), 0x6F}}) {
        fixture.game.siteGrid.surface(12, 41) = c.square;
        drawAt(6, 14);
        EXPECT_EQ(fixture.screenText(10, 40, 1), "+");
        // Going through unsigned char reports 178 as 178 where plain char is signed, not as -78.
        EXPECT_EQ(fixture.colours(10, 40), c.colours) << int(static_cast<unsigned char>(c.square));
        EXPECT_EQ(fixture.colours(10, 41), 0x6F);
    }
}

// The upper figure is 3 feet for each column of the origin, the lower 6 feet for each row: origin
// 5,10 gives 10 x 3 = 30 and 5 x 6 = 30, and origin 6,11 gives 33 and 36.
TEST_F(Viewport, ReadoutFollowsTheWindow) {
    drawAt(5, 10);
    EXPECT_EQ(fixture.screenText(19, 29, 4), " 30'");
    EXPECT_EQ(fixture.screenText(20, 29, 4), " 30'");
    drawAt(6, 11);
    EXPECT_EQ(fixture.screenText(19, 29, 4), " 33'");
    EXPECT_EQ(fixture.screenText(20, 29, 4), " 36'");
}

} // namespace
} // namespace vorna::testing
