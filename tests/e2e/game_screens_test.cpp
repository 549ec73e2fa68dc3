#include "game/site/screen_layout.h"
#include "tests/e2e/game_session.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vorna::e2e {
namespace {

constexpr const char* sitePrompt = "ENTER SITE # (1 - 10) AND PRESS RETURN: ";

struct Colours {
    int foreground;
    int background;
    friend bool operator==(const Colours&, const Colours&) = default;
};

// PC colours as the pane shows them; background 15 shows as 7.
Colours pc(int foreground, int background) {
    return {terminalColour(foreground), terminalColour(background & 7)};
}

std::ostream& operator<<(std::ostream& out, const Colours& colours) {
    return out << colours.foreground << " on " << colours.background;
}

class GameScreens : public GameSessionTest {
protected:
    Colours coloursAt(int row, int column) {
        const auto cells = game_->cells();
        const PaneCell& cell =
            cells.at(static_cast<std::size_t>(row - 1)).at(static_cast<std::size_t>(column - 1));
        return {cell.foreground, cell.background};
    }

    // From the briefing through site selection to the expedition screen of `site`.
    void chooseSite(int site) {
        game_->keys({"j"});
        ASSERT_TRUE(game_->waitForTextAt(8, 20, sitePrompt)) << screen();
        game_->type(std::to_string(site));
        game_->keys({"Enter"});
        if (site == 1) {
            // Expedition 1 shows the briefing again.
            ASSERT_TRUE(game_->waitFor(briefingTitle)) << screen();
            startExpedition();
            return;
        }
        ASSERT_TRUE(game_->waitForTextAt(22, 71, openingMoney)) << screen();
    }
};

class SiteScreens : public GameScreens, public ::testing::WithParamInterface<int> {};

TEST_P(SiteScreens, BriefingThenTheExpeditionScreenOfTheChosenSite) {
    const int site = GetParam();
    startAtBriefing();
    EXPECT_EQ(coloursAt(5, 13), pc(15, 1));
    EXPECT_EQ(coloursAt(5, 12), pc(7, 0));
    chooseSite(site);

    const PlannedExpedition planned = plannedExpedition(site);
    const std::string title = planned.siteLines[15].substr(0, 39);
    EXPECT_EQ(game_->text(2, 40, static_cast<int>(title.size())), glyphs(title)) << screen();
    EXPECT_EQ(game_->text(22, 71, 9), openingMoney);
    const std::string number = " " + std::to_string(site) + " ";
    EXPECT_EQ(game_->text(18, 66, static_cast<int>(number.size())), number);

    // The panel plan in black on light grey, with the mark where the treasure lies.
    const int markRow = planMarkRow(planned.state.markRowOffset);
    const int markColumn = planMarkColumn(planned.state.markColumnOffset);
    for (int row = panelPlanTop; row <= panelPlanBottom; ++row) {
        std::string plan =
            planned.siteLines[static_cast<std::size_t>(row)].substr(0, panelPlanColumns);
        plan.resize(panelPlanColumns, ' ');
        if (row == markRow) {
            plan[static_cast<std::size_t>(markColumn - panelPlanLeft)] = 'x';
        }
        EXPECT_EQ(game_->text(row, panelPlanLeft, panelPlanColumns), glyphs(plan))
            << "panel row " << row;
        // A blank cell's foreground does not show, so only its background counts.
        EXPECT_EQ(coloursAt(row, panelPlanLeft).background, pc(0, 15).background)
            << "panel row " << row;
    }
    EXPECT_EQ(coloursAt(markRow, markColumn), pc(0, 15));

    // The site window in white on brown, the marker on unexcavated ground.
    EXPECT_EQ(game_->text(markerScreenRow, markerScreenColumn, 1), "+");
    EXPECT_EQ(coloursAt(markerScreenRow, markerScreenColumn), pc(15, 6));
    EXPECT_EQ(coloursAt(siteWindowTop, siteWindowLeft), pc(15, 6));
    EXPECT_EQ(coloursAt(siteWindowBottom, siteWindowLeft + siteWindowColumns - 1), pc(15, 6));
    EXPECT_EQ(game_->text(readoutAcrossRow, readoutColumn, 4), "  3'");
    EXPECT_EQ(game_->text(readoutDownRow, readoutColumn, 4), "  6'");
}

INSTANTIATE_TEST_SUITE_P(EverySite, SiteScreens, ::testing::Range(1, 11));

TEST_F(GameScreens, SiteSelectionAsksAgainUntilTheNumberIsASite) {
    startAtBriefing();
    game_->keys({"j"});
    ASSERT_TRUE(game_->waitForTextAt(8, 20, sitePrompt)) << screen();
    // Not a number: asked again below, one row skipped, the window not blanked.
    game_->type("abc");
    game_->keys({"Enter"});
    ASSERT_TRUE(game_->waitForTextAt(10, 1, "Redo from start")) << screen();
    EXPECT_EQ(game_->text(8, 20, 43), std::string(sitePrompt) + "abc");
    EXPECT_EQ(game_->text(11, 1, 40), sitePrompt) << screen();
    // Out of range: the window blanked and the prompt shown again in its place.
    game_->type("11");
    game_->keys({"Enter"});
    ASSERT_TRUE(game_->pane().waitUntil([&] { return game_->text(9, 13, 15) != "Redo from start"; },
                                        screenTimeout))
        << screen();
    EXPECT_EQ(game_->text(8, 20, 49), std::string(sitePrompt) + "         ") << screen();
    for (int row = 4; row <= 16; ++row) {
        if (row != 8) {
            EXPECT_EQ(game_->text(row, 13, 56), std::string(56, ' ')) << "row " << row;
        }
    }
    game_->type("3");
    game_->keys({"Enter"});
    ASSERT_TRUE(game_->waitForTextAt(18, 66, " 3 ")) << screen();
    const std::string title = plannedExpedition(3).siteLines[15].substr(0, 39);
    EXPECT_EQ(game_->text(2, 40, static_cast<int>(title.size())), glyphs(title));
    EXPECT_EQ(game_->text(22, 71, 9), openingMoney);
}

TEST_F(GameScreens, ScrollingAndTheThreeToolsChangeTheWindowAndTheFigures) {
    startAtBriefing();
    startExpedition();
    const PlannedExpedition planned = plannedExpedition(std::nullopt);

    // Up and Left are refused at the start; Right and Down move the window by one square.
    // Keys typed while a refusal's tone holds the game up wait only as far as the keyboard's
    // 15 places go, so the moves follow once the window has moved.
    game_->keys({"Up", "Left", "Right"});
    ASSERT_TRUE(game_->waitForTextAt(19, 29, "  6'")) << screen();
    std::vector<std::string> moves(12, "Right");
    moves.insert(moves.end(), 3, "Down");
    game_->keys(moves);
    ASSERT_TRUE(game_->waitForTextAt(19, 29, " 42'")) << screen();
    ASSERT_TRUE(game_->waitForTextAt(20, 29, " 24'")) << screen();

    // Window origin (4, 14): screen (row, column) shows grid (row, column + 1); the marker
    // square is grid row 10, column 41.
    const auto shown = [&](int gridRow, int gridColumn) {
        return game_->text(gridRow, gridColumn - 1, 1);
    };
    EXPECT_EQ(shown(9, 38), glyphs("\xB0"));

    // The block tool: 21 fresh squares, 378 units, $756.
    game_->keys({"s"});
    ASSERT_TRUE(game_->waitForTextAt(22, 71, "  $24,244")) << screen();
    EXPECT_EQ(game_->text(20, 54, 4), " 378");
    EXPECT_EQ(game_->text(21, 53, 5), "  378");
    EXPECT_EQ(game_->text(20, 72, 8), "    $756");
    EXPECT_EQ(game_->text(21, 71, 9), "     $756");
    for (int row = 9; row <= 11; ++row) {
        for (int column = 38; column <= 44; ++column) {
            if (row != 10 || column != 41) {
                EXPECT_EQ(shown(row, column), planned.buried(row, column))
                    << "grid " << row << "," << column;
            }
        }
    }

    // The trench tool through the marker row: 27 squares, 7 of them dug already.
    game_->keys({"t"});
    ASSERT_TRUE(game_->waitForTextAt(22, 71, "  $23,524")) << screen();
    EXPECT_EQ(game_->text(20, 54, 4), " 360");
    EXPECT_EQ(game_->text(21, 53, 5), "  738");
    EXPECT_EQ(game_->text(20, 72, 8), "    $720");
    EXPECT_EQ(game_->text(21, 71, 9), "   $1,476");
    EXPECT_EQ(shown(10, 28), planned.buried(10, 28));
    EXPECT_EQ(shown(10, 54), planned.buried(10, 54));
    EXPECT_EQ(shown(10, 55), glyphs("\xB0"));

    // The probe on fresh ground five rows down: one square, 18 units, $36.
    game_->keys({"Down", "Down", "Down", "Down", "Down", "p"});
    ASSERT_TRUE(game_->waitForTextAt(22, 71, "  $23,488")) << screen();
    EXPECT_EQ(game_->text(20, 29, 4), " 54'");
    EXPECT_EQ(game_->text(20, 54, 4), "  18");
    EXPECT_EQ(game_->text(21, 53, 5), "  756");
    EXPECT_EQ(game_->text(20, 72, 8), "     $36");
    EXPECT_EQ(game_->text(21, 71, 9), "   $1,512");
}

TEST_F(GameScreens, An80By24PaneShowsRows1To24AndThePlay) {
    startAtBriefing({.rows = 24});
    startExpedition();
    const auto rows = game_->pane().captureText();
    ASSERT_EQ(rows.size(), 24u);
    const std::string title = plannedExpedition(std::nullopt).siteLines[15].substr(0, 39);
    EXPECT_EQ(game_->text(2, 40, static_cast<int>(title.size())), glyphs(title));
    EXPECT_EQ(game_->text(23, 1, 1), glyphs("\xC8")) << screen();
    // Near the corner the block tool reaches only 2 rows of 6 squares of the dig area.
    game_->keys({"Right", "Right", "s"});
    ASSERT_TRUE(game_->waitForTextAt(22, 71, "  $24,568")) << screen();
    EXPECT_EQ(game_->text(19, 29, 4), "  9'");
    EXPECT_EQ(game_->text(20, 54, 4), " 216");
    quitFromTheCommandLoop();
}

} // namespace
} // namespace vorna::e2e
