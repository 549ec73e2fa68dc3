// The players' guide, "How to find the treasure" in the README and in the manual page, the
// briefing on the screen template and the help of each wait (F1), checked against the game: every
// figure they state is the game's own, every claim they make about the site holds for every
// placement of the building, and every sign the site plans use is explained.
#include "game/flow/game_rules.h"
#include "game/flow/phases.h"
#include "game/site/help_text.h"
#include "game/site/screen_layout.h"
#include "platform/cp437.h"
#include "tests/support/game_fixture.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vorna::testing {
namespace {

std::string collapseBlanks(const std::string& text) {
    return std::regex_replace(text, std::regex(R"(\s+)"), " ");
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

std::string between(const std::string& text, const std::string& start, const std::string& end) {
    const std::size_t from = text.find(start);
    if (from == std::string::npos) {
        ADD_FAILURE() << "no \"" << start << "\"";
        return {};
    }
    return text.substr(from, text.find(end, from + start.size()) - from);
}

// The README's section as read: no code quotes, no numbers of list items, no table rules.
std::string readmeGuide() {
    std::string text = between(readWholeFile(sourceDirectory() / "README.md"),
                               "## How to find the treasure\n", "\n## ");
    text = std::regex_replace(text, std::regex("`"), "");
    text = std::regex_replace(text, std::regex(R"(\n *\d+\. )"), "\n");
    text = std::regex_replace(text, std::regex(R"(\|(?:-+\|)*)"), " ");
    return collapseBlanks(text);
}

std::string manualPage() {
    return readWholeFile(sourceDirectory() / "app/vorna.6");
}

// The manual page's section as a reader sees it: requests reduced to their words, list items
// to nothing, special characters to their glyphs.
std::string manualGuide() {
    const std::string source = between(manualPage(), ".SH \"HOW TO FIND THE TREASURE\"", "\n.SH ");
    std::string text;
    for (std::string line : linesOf(source)) {
        if (line.starts_with(".")) {
            const std::size_t blank = line.find(' ');
            const std::string request = line.substr(0, blank);
            const bool wordsShown = request == ".B" || request == ".BR" || request == ".RB";
            line = wordsShown ? std::regex_replace(line.substr(blank + 1), std::regex("\""), "")
                              : std::string();
        }
        text += line + "\n";
    }
    const std::regex glyph(R"(\\\[u([0-9A-F]{4})\])");
    std::string shown;
    auto last = text.cbegin();
    for (auto it = std::sregex_iterator(text.begin(), text.end(), glyph);
         it != std::sregex_iterator(); ++it) {
        shown.append(last, (*it)[0].first);
        shown += utf8Encode(static_cast<char32_t>(std::stoul((*it)[1], nullptr, 16)));
        last = (*it)[0].second;
    }
    shown.append(last, text.cend());
    shown = std::regex_replace(shown, std::regex(R"(\\-)"), "-");
    return collapseBlanks(shown);
}

// The panes of the screen template beside and in the briefing: the keys on the left, the
// briefing, the legend on the right.
std::vector<std::string> briefingPanes() {
    const std::string source =
        between(readWholeFile(sourceDirectory() / "data/src/screen.txt"), "[screen]\n", "\n[");
    std::vector<std::string> panes(3);
    for (const std::string& line : linesOf(source)) {
        // Each row stands between bars and is framed in lines.
        const std::string row = line.substr(1, line.size() - 2);
        const std::size_t first = row.find("│");
        const std::size_t second = row.find("│", first + 1);
        if (first == std::string::npos || second == std::string::npos) {
            continue;
        }
        panes[0] += row.substr(0, first) + "\n";
        panes[1] += row.substr(first, second - first) + "\n";
        panes[2] += row.substr(second) + "\n";
    }
    for (std::string& pane : panes) {
        pane = collapseBlanks(std::regex_replace(pane, std::regex("│|║"), " "));
    }
    return panes;
}

// For each sign of the panel plan, counted from 1 at its left and at its top, the columns and
// the rows of the building whose treasure the game marks there.
struct MarkedSquares {
    std::map<int, std::set<int>> columns;
    std::map<int, std::set<int>> rows;
};

const MarkedSquares& markedSquares() {
    static const MarkedSquares marked = [] {
        MarkedSquares squares;
        GameFixture fixture;
        startProgram(fixture.game);
        fixture.game.state.expedition = 2;
        beginExpedition(fixture.game);
        GameState& state = fixture.game.state;
        for (int row = 1; row <= planRows; ++row) {
            for (int right = 1; right <= treasureColumnChoices; ++right) {
                state.treasureRow = state.planTop + static_cast<float>(row);
                state.treasureColumn = state.planLeft + static_cast<float>(right);
                drawExpeditionScreen(fixture.game);
                squares.rows[state.markRowOffset].insert(row);
                squares.columns[state.markColumnOffset + 1].insert(right + 1);
            }
        }
        return squares;
    }();
    return marked;
}

// The plan rows 1 to 10 of a site (0 unused), as the game reads them from its file.
using PlanRows = std::array<std::string, planRows + 1>;

PlanRows planOf(const Game& game) {
    PlanRows plan;
    std::copy_n(game.siteLines.begin(), plan.size(), plan.begin());
    return plan;
}

// A few expeditions at each shipped site, set up by the game from the shipped files: `body`
// gets the game of each, with money enough for any digging.
void forSampleExpeditions(const std::function<void(GameFixture&)>& body) {
    GameFixture fixture;
    fixture.useShippedData();
    startProgram(fixture.game);
    for (int site = 1; site <= lastExpedition; ++site) {
        for (int sample = 0; sample < 8; ++sample) {
            fixture.game.state.expedition = static_cast<float>(site);
            beginExpedition(fixture.game);
            fixture.game.state.wealth = 1e6F;
            SCOPED_TRACE("site " + std::to_string(site) + ", sample " + std::to_string(sample));
            body(fixture);
        }
    }
}

// The buried plans and the panel plans of the shipped sites, as the game reads them.
struct ShippedSite {
    PlanRows plan;
    std::array<std::string, panelPlanRows + 1> panel; // rows 1 to 5
};

const std::vector<ShippedSite>& shippedSites() {
    static const std::vector<ShippedSite> sites = [] {
        std::vector<ShippedSite> all;
        GameFixture fixture;
        fixture.useShippedData();
        startProgram(fixture.game);
        for (int site = 1; site <= lastExpedition; ++site) {
            fixture.game.state.expedition = static_cast<float>(site);
            beginExpedition(fixture.game);
            ShippedSite shipped{planOf(fixture.game), {}};
            for (int row = 1; row <= panelPlanRows; ++row) {
                shipped.panel[static_cast<std::size_t>(row)] =
                    fixture.game.siteLines[static_cast<std::size_t>(panelPlanTop + row - 1)];
            }
            all.push_back(shipped);
        }
        return all;
    }();
    return sites;
}

const std::vector<PlanRows>& shippedPlans() {
    static const std::vector<PlanRows> plans = [] {
        std::vector<PlanRows> all;
        for (const ShippedSite& site : shippedSites()) {
            all.push_back(site.plan);
        }
        return all;
    }();
    return plans;
}

// The sign of the plan on a grid square with the plan's corner at (top, left): plan row j lies
// on grid row top + j, from grid column left on. A blank off the plan.
char planSignAt(const PlanRows& plan, int top, int left, int row, int column) {
    const int planRow = row - top;
    const int at = column - left;
    if (planRow < 1 || planRow > planRows || at < 0 || at >= planColumns) {
        return openGround;
    }
    const std::string& text = plan[static_cast<std::size_t>(planRow)];
    return static_cast<std::size_t>(at) < text.size() ? text[static_cast<std::size_t>(at)]
                                                      : openGround;
}

int footprintRows(const Footprint& footprint) {
    return footprint.lastRow - footprint.firstRow + 1;
}

int footprintColumns(const Footprint& footprint) {
    return footprint.lastColumn - footprint.firstColumn + 1;
}

constexpr long squarePrice = static_cast<long>(unitsPerSquare * dollarsPerUnit);
constexpr int digAreaRight = digAreaLeft + digAreaColumns - 1;

// The readout counts feet from the datum mark, which lies diagonally before the dig area's
// first square: a whole number of squares is a row or column of the dig area counted from 1.
int squaresFromFeet(long feet, int feetPerSquare, int squares) {
    EXPECT_EQ(feet % feetPerSquare, 0) << feet << " feet is no whole square";
    const int square = static_cast<int>(feet / feetPerSquare);
    EXPECT_TRUE(square >= 1 && square <= squares) << feet << " feet is outside the dig area";
    return square;
}

// A trench with the marker where the readout shows the given feet: the marker's grid square
// and the grid columns the trench uncovers, within the dig area.
struct Trench {
    long down;
    long across;
    int row;
    int column;
    int firstColumn;
    int lastColumn;
};

Trench trenchAt(long down, long across) {
    const int row = squaresFromFeet(down, feetDown, digAreaRows) + digAreaTop - 1;
    const int column = squaresFromFeet(across, feetAcross, digAreaColumns) + digAreaLeft - 1;
    return {down,
            across,
            row,
            column,
            std::max(digAreaLeft, column + trenchFootprint.firstColumn),
            std::min(digAreaRight, column + trenchFootprint.lastColumn)};
}

std::vector<Trench> trenchesAt(const std::vector<long>& feetDown,
                               const std::vector<long>& feetAcross) {
    std::vector<Trench> trenches;
    for (const long down : feetDown) {
        for (const long across : feetAcross) {
            trenches.push_back(trenchAt(down, across));
        }
    }
    return trenches;
}

bool uncovers(const std::vector<Trench>& trenches, int row, int column) {
    return std::any_of(trenches.begin(), trenches.end(), [&](const Trench& trench) {
        return trench.row == row && column >= trench.firstColumn && column <= trench.lastColumn;
    });
}

// How many signs of the building the trenches uncover with the plan's corner at (top, left).
int signsUncovered(const PlanRows& plan, int top, int left, const std::vector<Trench>& trenches) {
    int signs = 0;
    for (const Trench& trench : trenches) {
        for (int column = trench.firstColumn; column <= trench.lastColumn; ++column) {
            signs += planSignAt(plan, top, left, trench.row, column) != openGround ? 1 : 0;
        }
    }
    return signs;
}

// Every corner the game can give the plan, in grid rows and columns.
template <typename Body> void forEveryPlacement(Body body) {
    for (int top = digAreaTop; top < digAreaTop + planTopChoices; ++top) {
        for (int left = digAreaLeft; left < digAreaLeft + planLeftChoices; ++left) {
            body(top, left);
        }
    }
}

// What the mark tables state: for the signs from the left (or the top), the building's columns
// (or rows) that each can mean. "4-6" is 4 to 6.
const std::string markTablePattern =
    R"(sign from the (left|top)((?: \d+)+) [a-z' ]*?\b(column|row)((?: \d+(?:-\d+)?)+))";

struct MarkTable {
    bool across;
    std::map<int, std::set<int>> squares;
};

MarkTable markTableOf(const std::vector<std::string>& groups) {
    MarkTable table{groups.at(0) == "left", {}};
    EXPECT_EQ(groups.at(2), table.across ? "column" : "row");
    std::vector<int> signs;
    const std::regex number(R"(\d+)");
    for (auto it = std::sregex_iterator(groups[1].begin(), groups[1].end(), number);
         it != std::sregex_iterator(); ++it) {
        signs.push_back(std::stoi(it->str()));
    }
    const std::regex range(R"((\d+)(?:-(\d+))?)");
    std::size_t at = 0;
    for (auto it = std::sregex_iterator(groups[3].begin(), groups[3].end(), range);
         it != std::sregex_iterator(); ++it, ++at) {
        const int first = std::stoi((*it)[1]);
        const int last = (*it)[2].matched ? std::stoi((*it)[2]) : first;
        EXPECT_LT(at, signs.size()) << "more entries than signs in \"" << groups[3] << "\"";
        if (at < signs.size()) {
            for (int square = first; square <= last; ++square) {
                table.squares[signs[at]].insert(square);
            }
        }
    }
    EXPECT_EQ(at, signs.size()) << "an entry for each sign of \"" << groups[1] << "\"";
    return table;
}

void checkMarkTable(const std::vector<std::string>& groups) {
    const MarkTable table = markTableOf(groups);
    const auto& marked = table.across ? markedSquares().columns : markedSquares().rows;
    for (const auto& [sign, squares] : table.squares) {
        const auto game = marked.find(sign);
        ASSERT_NE(game, marked.end()) << "the game never marks sign " << sign;
        EXPECT_EQ(squares, game->second)
            << (table.across ? "columns" : "rows") << " of sign " << sign;
    }
}

// A statement of the texts: the pattern finds it, each group one stated figure or table, and
// `check` holds them against the game. `guide` statements must be in both the README and the
// manual page.
struct Statement {
    std::string name;
    std::string pattern;
    bool guide;
    std::function<void(const std::vector<std::string>&)> check;
};

std::vector<long> numbersOf(const std::vector<std::string>& groups) {
    std::vector<long> numbers;
    for (const std::string& group : groups) {
        numbers.push_back(std::stol(std::regex_replace(group, std::regex(","), "")));
    }
    return numbers;
}

std::function<void(const std::vector<std::string>&)>
onNumbers(std::function<void(const std::vector<long>&)> check) {
    return [check](const std::vector<std::string>& groups) { check(numbersOf(groups)); };
}

std::function<void(const std::vector<std::string>&)> figures(std::vector<long> expected) {
    return onNumbers([expected](const std::vector<long>& stated) { EXPECT_EQ(stated, expected); });
}

void checkTrenchesAcross(const std::vector<long>& n) {
    ASSERT_EQ(n.size(), 4u);
    EXPECT_EQ(n[0], planColumns);
    EXPECT_EQ(n[1] * feetAcross, n[3] - n[2]);
    // Along the dig area's first row; the row does not change the columns.
    const Trench first = trenchAt(feetDown, n[2]);
    const Trench second = trenchAt(feetDown, n[3]);
    for (int left = digAreaLeft; left < digAreaLeft + planLeftChoices; ++left) {
        const int right = left + planColumns - 1;
        const auto crosses = [&](const Trench& trench) {
            return trench.firstColumn <= right && trench.lastColumn >= left;
        };
        EXPECT_TRUE(crosses(first) || crosses(second))
            << "a building in columns " << left << " to " << right << " is missed";
    }
}

void checkTrenchRows(const std::vector<long>& n) {
    ASSERT_EQ(n.size(), 5u);
    EXPECT_EQ(n[0], planRows);
    EXPECT_EQ(n[4] * feetDown, n[2] - n[1]);
    EXPECT_EQ(n[4] * feetDown, n[3] - n[2]);
    std::vector<int> rows;
    for (std::size_t i = 1; i < 4; ++i) {
        rows.push_back(trenchAt(n[i], feetAcross).row); // in the dig area's first column
    }
    // The plan's rows lie below its top edge.
    for (int top = digAreaTop; top < digAreaTop + planTopChoices; ++top) {
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
                                [&](int row) { return row > top && row <= top + planRows; }))
            << "a building in rows " << top + 1 << " to " << top + planRows << " is missed";
    }
}

// The rows between lie halfway between those 10 rows apart, so that all six are evenly spaced.
void checkRowsBetween(const std::vector<long>& n) {
    ASSERT_EQ(n.size(), 4u);
    EXPECT_EQ(2 * n[3] * feetDown, n[1] - n[0]);
    EXPECT_EQ(2 * n[3] * feetDown, n[2] - n[1]);
}

void checkMarkExample(const std::vector<long>& n) {
    ASSERT_EQ(n.size(), 6u);
    const std::set<int>& columns = markedSquares().columns.at(static_cast<int>(n[0]));
    const std::set<int>& rows = markedSquares().rows.at(static_cast<int>(n[1]));
    EXPECT_EQ(n[2], *columns.begin());
    EXPECT_EQ(n[3], *columns.rbegin());
    EXPECT_EQ(n[4], *rows.begin());
    EXPECT_EQ(n[5], *rows.rbegin());
}

// The columns a sign of the panel plan draws: each sign stands for `panelScale` columns.
void checkSignColumns(const std::vector<long>& n) {
    ASSERT_EQ(n.size(), 3u);
    EXPECT_EQ(n[1], panelScale * (n[0] - 1) + 1);
    EXPECT_EQ(n[2], panelScale * n[0]);
}

void checkToolCost(const Footprint& footprint, const std::vector<long>& n) {
    const std::size_t sizes = footprintRows(footprint) == 1 ? 1 : 2;
    ASSERT_TRUE(n.size() == sizes || n.size() == sizes + 2);
    if (sizes == 2) {
        EXPECT_EQ(n[0], footprintRows(footprint));
    }
    EXPECT_EQ(n[sizes - 1], footprintColumns(footprint));
    if (n.size() > sizes) {
        EXPECT_EQ(n[sizes], squarePrice);
        EXPECT_EQ(n[sizes + 1],
                  footprintRows(footprint) * footprintColumns(footprint) * squarePrice);
    }
}

// Defined below, with the statements they read.
std::vector<long> statedNumbers(const std::string& text, const std::string& name);
struct StatedTrenches {
    std::vector<long> feetAcross;
    std::vector<long> firstFeetDown;
    std::vector<long> feetDownBetween;
    // How many rows apart the six rows are.
    std::vector<long> rowsApart;
};

StatedTrenches statedTrenches(const std::string& text);

// The signs of walls on the buried plans: thick, double (inner) and single (low) lines.
bool isThickWall(char sign) {
    return std::string_view("\xDB\xDF\xDC\xDD\xDE").find(sign) != std::string_view::npos;
}

bool isDoubleWall(char sign) {
    return std::string_view("\xCD\xBA\xC9\xBB\xC8\xBC\xCC\xB9\xCB\xCA\xCE").find(sign) !=
           std::string_view::npos;
}

bool isWall(char sign) {
    return isThickWall(sign) || isDoubleWall(sign) ||
           std::string_view("\xC4\xB3\xDA\xBF\xC0\xD9\xC3\xB4\xC2\xC1\xC5").find(sign) !=
               std::string_view::npos;
}

// A plan's sign at its row (1 to 10) and column (1 to 40); a blank beyond what the row holds.
char signAt(const PlanRows& plan, int row, int column) {
    return planSignAt(plan, 0, 1, row, column);
}

// A pair of trenches 40 squares apart: of the first, only its last square is still in the
// window once the marker stands on the second.
void checkWindowAfterATrench(const std::vector<long>& n) {
    ASSERT_EQ(n.size(), 4u);
    EXPECT_EQ(n[0], siteWindowColumns);
    EXPECT_EQ(n[1], markerColumnOffset);
    EXPECT_EQ(n[2], siteWindowColumns - markerColumnOffset - 1);
    const std::vector<long> across = statedNumbers(readmeGuide(), "trenches across");
    ASSERT_EQ(across.size(), 4u);
    EXPECT_EQ(n[3] * feetAcross, across[3] - across[2]);
    std::vector<int> inSight;
    for (int column = trenchFootprint.firstColumn; column <= trenchFootprint.lastColumn; ++column) {
        const long seen = column - n[3];
        if (seen >= -n[1] && seen <= n[2]) {
            inSight.push_back(column);
        }
    }
    EXPECT_EQ(inSight, std::vector<int>{trenchFootprint.lastColumn});
}

// Walls that the plan draws across (a "─" sign) lie on the upper row of the sign's two on some
// sites and on the lower on others, the other row open ground under the sign.
void checkWallsOnEitherRow(const std::vector<std::string>&) {
    int upper = 0;
    int lower = 0;
    for (const ShippedSite& site : shippedSites()) {
        for (int row = 1; row <= panelPlanRows; ++row) {
            const std::string& signs = site.panel[static_cast<std::size_t>(row)];
            for (int sign = 1; sign <= static_cast<int>(signs.size()); ++sign) {
                if (signs[static_cast<std::size_t>(sign - 1)] != '\xC4') {
                    continue;
                }
                const auto walled = [&](int planRow) {
                    return isWall(signAt(site.plan, planRow, 2 * sign - 1)) ||
                           isWall(signAt(site.plan, planRow, 2 * sign));
                };
                const auto open = [&](int planRow) {
                    return signAt(site.plan, planRow, 2 * sign - 1) == openGround &&
                           signAt(site.plan, planRow, 2 * sign) == openGround;
                };
                upper += walled(2 * row - 1) && open(2 * row) ? 1 : 0;
                lower += walled(2 * row) && open(2 * row - 1) ? 1 : 0;
            }
        }
    }
    EXPECT_GT(upper, 0);
    EXPECT_GT(lower, 0);
}

// Whether a building is a mirror image top to bottom: the thick and double walls of each row
// lie where those of the row as far from the bottom lie, but for at most two squares a row,
// each a wall against open ground (a doorway).
bool isMirrorImage(const PlanRows& plan) {
    const auto walled = [](char sign) { return isThickWall(sign) || isDoubleWall(sign); };
    for (int row = 1; row <= planRows; ++row) {
        int doorway = 0;
        for (int column = 1; column <= planColumns; ++column) {
            const char here = signAt(plan, row, column);
            const char there = signAt(plan, planRows + 1 - row, column);
            if (walled(here) != walled(there)) {
                if ((walled(here) ? there : here) != openGround) {
                    return false;
                }
                ++doorway;
            }
        }
        if (doorway > 2) {
            return false;
        }
    }
    return true;
}

void checkMirrorImages(const std::vector<std::string>& groups) {
    ASSERT_EQ(groups.size(), 2u);
    const std::vector<std::string> counts = {"one", "two",   "three", "four", "five",
                                             "six", "seven", "eight", "nine", "ten"};
    std::set<int> stated;
    const std::regex number(R"(\d+)");
    for (auto it = std::sregex_iterator(groups[1].begin(), groups[1].end(), number);
         it != std::sregex_iterator(); ++it) {
        stated.insert(std::stoi(it->str()));
    }
    std::set<int> mirrors;
    int site = 0;
    for (const ShippedSite& shipped : shippedSites()) {
        ++site;
        if (isMirrorImage(shipped.plan)) {
            mirrors.insert(site);
        }
    }
    EXPECT_EQ(stated, mirrors);
    const auto count = std::find(counts.begin(), counts.end(), groups[0]);
    ASSERT_NE(count, counts.end()) << groups[0];
    EXPECT_EQ(static_cast<std::size_t>(count - counts.begin() + 1), mirrors.size());
}

// On every side the wall nearest the plan's edge, its first row, last row, first column and
// last column with any wall, is thick; some buildings have thick walls within too.
void checkOuterWalls(const std::vector<std::string>&) {
    int within = 0;
    for (const ShippedSite& site : shippedSites()) {
        std::vector<std::pair<int, int>> walls;
        for (int row = 1; row <= planRows; ++row) {
            for (int column = 1; column <= planColumns; ++column) {
                if (isWall(signAt(site.plan, row, column))) {
                    walls.emplace_back(row, column);
                }
            }
        }
        ASSERT_FALSE(walls.empty());
        int top = planRows, bottom = 1, left = planColumns, right = 1;
        for (const auto& [row, column] : walls) {
            top = std::min(top, row);
            bottom = std::max(bottom, row);
            left = std::min(left, column);
            right = std::max(right, column);
        }
        for (const auto& [row, column] : walls) {
            const bool outermost = row == top || row == bottom || column == left || column == right;
            const bool thick = isThickWall(signAt(site.plan, row, column));
            EXPECT_TRUE(!outermost || thick) << "row " << row << ", column " << column;
            within += !outermost && thick ? 1 : 0;
        }
    }
    EXPECT_GT(within, 0);
}

// A wall runs on down from each corner that opens downwards, in the same column further down,
// and on up from each that opens upwards.
void checkCorners(const std::vector<std::string>&) {
    const std::string_view downwards = "\xC9\xBB\xCB\xDA\xBF\xC2";
    const std::string_view upwards = "\xC8\xBC\xCA\xC0\xD9\xC1";
    int corners = 0;
    for (const ShippedSite& site : shippedSites()) {
        for (int row = 1; row <= planRows; ++row) {
            for (int column = 1; column <= planColumns; ++column) {
                const char sign = signAt(site.plan, row, column);
                const bool down = downwards.find(sign) != std::string_view::npos;
                const bool up = upwards.find(sign) != std::string_view::npos;
                if (!down && !up) {
                    continue;
                }
                ++corners;
                bool runs = false;
                for (int other = down ? row + 1 : row - 1; other >= 1 && other <= planRows;
                     other += down ? 1 : -1) {
                    runs = runs || isWall(signAt(site.plan, other, column));
                }
                EXPECT_TRUE(runs) << "row " << row << ", column " << column;
            }
        }
    }
    EXPECT_GT(corners, 0);
}

// The plan's width in signs, and the frame beyond a blank on each side of it, as the shipped
// template draws the panel.
void checkPlanWidth(const std::vector<long>& n) {
    ASSERT_EQ(n.size(), 2u);
    EXPECT_EQ(n[1], panelPlanColumns);
    EXPECT_EQ(n[0], panelPlanColumns + 1);
    GameFixture fixture;
    fixture.useShippedData();
    startProgram(fixture.game);
    startNewGame(fixture.game);
    beginExpedition(fixture.game);
    for (int row = panelPlanTop; row < panelPlanTop + panelPlanRows; ++row) {
        const std::string& line = fixture.game.screenLines[static_cast<std::size_t>(row)];
        ASSERT_GE(line.size(), static_cast<std::size_t>(panelPlanLeft + panelPlanColumns + 1));
        const auto at = [&](int column) { return line[static_cast<std::size_t>(column - 1)]; };
        EXPECT_EQ(at(panelPlanLeft - 2), '\xBA');
        EXPECT_EQ(at(panelPlanLeft - 1), ' ');
        EXPECT_EQ(at(panelPlanLeft + panelPlanColumns), ' ');
        EXPECT_EQ(at(panelPlanLeft + panelPlanColumns + 1), '\xBA');
    }
}

// The listening search goes to the trenches the guide states: the first row's two, then the
// other rows.
void checkListeningTrenches(const std::vector<long>& n) {
    const StatedTrenches stated = statedTrenches(readmeGuide());
    ASSERT_EQ(stated.feetAcross.size(), 2u);
    ASSERT_EQ(stated.firstFeetDown.size(), 3u);
    EXPECT_EQ(n, (std::vector<long>{stated.feetAcross[0], stated.firstFeetDown[1],
                                    stated.feetAcross[1]}));
}

void checkListeningRows(const std::vector<long>& n) {
    const StatedTrenches stated = statedTrenches(readmeGuide());
    ASSERT_EQ(stated.firstFeetDown.size(), 3u);
    std::vector<long> rows{stated.firstFeetDown[0], stated.firstFeetDown[2]};
    rows.insert(rows.end(), stated.feetDownBetween.begin(), stated.feetDownBetween.end());
    EXPECT_EQ(n, rows);
}

void checkTrenchReach(const std::vector<long>& n) {
    ASSERT_EQ(n.size(), 2u);
    EXPECT_EQ(n[0], footprintColumns(trenchFootprint));
    EXPECT_EQ(n[1], trenchFootprint.lastColumn);
    EXPECT_EQ(n[1], -trenchFootprint.firstColumn);
}

void checkReviewKeys(const std::vector<long>& n) {
    // F2 the figures, F3 the plan, F4 the squares around the marker, F1 this help.
    const std::vector<long> keys{2, 3, 4, 1};
    EXPECT_EQ(n, std::vector<long>(keys.begin(), keys.begin() + static_cast<long>(n.size())));
}

const std::string toolCost = R"((?:\W+\$(\d+) for each square still undug: at most \$([\d,]+))?)";

const std::vector<Statement>& statements() {
    static const std::vector<Statement> all = {
        {"dig area", R"(dig area is (\d+) squares across and (\d+) rows down)", true,
         figures({digAreaColumns, digAreaRows})},
        {"site window", R"(window shows (\d+) by (\d+))", true,
         figures({siteWindowColumns, siteWindowRows})},
        {"building", R"(lies the building: (\d+) squares across and (\d+) rows down)", true,
         figures({planColumns, planRows})},
        {"half scale", R"(plan draws (\d+) by (\d+) squares)", true,
         figures({panelScale, panelScale})},
        {"readout", R"((\d+) feet a column across and (\d+) feet a row down)", true,
         figures({feetAcross, feetDown})},
        {"trenches across",
         R"(building is (\d+) squares across, so two trenches (\d+) squares apart, at (\d+) and (\d+) feet across)",
         true, onNumbers(checkTrenchesAcross)},
        {"trench rows",
         R"(its (\d+) rows always take in one of the rows at (\d+), (\d+) and (\d+) feet down, (\d+) rows apart)",
         true, onNumbers(checkTrenchRows)},
        {"rows between",
         R"(rows between, at (\d+), (\d+) and (\d+) feet down\. The six rows, (\d+) apart)", true,
         onNumbers(checkRowsBetween)},
        {"sign columns", R"((\d+)(?:st|nd|rd|th) sign from the left for columns (\d+) and (\d+))",
         true, onNumbers(checkSignColumns)},
        {"mark table", markTablePattern, true, checkMarkTable},
        {"mark example",
         R"((\d+)(?:st|nd|rd|th) sign from the left and (\d+)(?:st|nd|rd|th) from the top, say, puts it in columns (\d+) to (\d+) and rows (\d+) to (\d+))",
         true, onNumbers(checkMarkExample)},
        {"second probe", R"(second probe on open ground costs \$(\d+) more)", true,
         figures({squarePrice})},
        {"square price", R"((\d+) work units at \$(\d+) a unit: \$(\d+) a square)", true,
         figures(
             {static_cast<long>(unitsPerSquare), static_cast<long>(dollarsPerUnit), squarePrice})},
        {"square price, briefing", R"(costs \$(\d+): (\d+) work units at \$(\d+))", false,
         figures(
             {squarePrice, static_cast<long>(unitsPerSquare), static_cast<long>(dollarsPerUnit)})},
        {"square price, legend", R"(\$(\d+) per square)", false, figures({squarePrice})},
        {"block", R"((\d+) rows (?:of|by) (\d+) squares)" + toolCost, true,
         onNumbers([](const std::vector<long>& n) { checkToolCost(blockFootprint, n); })},
        {"trench", R"(one row of (\d+) squares)" + toolCost, true,
         onNumbers([](const std::vector<long>& n) { checkToolCost(trenchFootprint, n); })},
        {"probe on undug ground", R"(on undug ground\W+\$(\d+))", true, figures({squarePrice})},
        {"probe on open ground", R"(on open ground\W+\$(\d+))", true, figures({squarePrice})},
        {"charge before the find", R"(with \$(\d+) or less left)", true, figures({squarePrice})},
        {"starting money", R"((?:you start with \$([\d,]+)|\$([\d,]+) to start))", true,
         figures({static_cast<long>(startingWealth)})},
        {"appraisal", R"(appraised at \$([\d,]+) to \$([\d,]+))", true,
         figures({static_cast<long>(appraisalBase),
                  static_cast<long>(appraisalBase + appraisalSpan) - 1})},
        {"bonus", R"(find at site (\d+) earns \$([\d,]+) more)", true,
         figures({static_cast<long>(lastExpedition), static_cast<long>(lastSiteBonus)})},
        {"first site", R"(it starts site (\d+))", true, onNumbers([](const std::vector<long>& n) {
             GameFixture fixture;
             startNewGame(fixture.game);
             EXPECT_EQ(n, std::vector<long>{static_cast<long>(fixture.game.state.expedition)});
         })},
        {"window after a trench",
         R"(it shows (\d+) columns, (\d+) left of the marker and (\d+) right of it, so once you move on to the second trench of a pair, (\d+) squares further, the first is out of sight but for its last square)",
         true, onNumbers(checkWindowAfterATrench)},
        {"walls on either row",
         R"(A wall on the plan can lie on either of the two rows its sign stands for, so a trench can run along the row beside a wall that the plan shows and find only open ground there)",
         true, checkWallsOnEitherRow},
        {"mirror images",
         R"(buildings of (\w+) of the ten sites, ((?:\d+, )*\d+ and \d+), are mirror images top to bottom: the walls of each of their rows, thick and double, lie where those of the row as far from the bottom edge lie, but for a doorway of a square or two)",
         true, checkMirrorImages},
        {"outer walls",
         "The thick wall, \xE2\x96\x88 \\(and \xE2\x96\x80 \xE2\x96\x84 \xE2\x96\x8C \xE2\x96\x90 "
         "for half of one\\), is the building's outer wall, outermost on every side \\(some "
         "buildings have thick walls between their rooms too\\); the double lines \xE2\x95\x90 "
         "\xE2\x95\x91 and their corners are inner walls",
         true, checkOuterWalls},
        {"corners",
         "walls run down from \xE2\x95\x94 \xE2\x95\x97 \xE2\x95\xA6 \\(and \xE2\x94\x8C "
         "\xE2\x94\x90 \xE2\x94\xAC ?\\) and up from \xE2\x95\x9A \xE2\x95\x9D \xE2\x95\xA9 \\(and "
         "\xE2\x94\x94 \xE2\x94\x98 \xE2\x94\xB4 ?\\)",
         true, checkCorners},
        {"counting the x",
         "take that from (\\d+): the plan is (\\d+) signs wide, with a blank and the frame's "
         "\xE2\x95\x91 beyond each edge",
         true, onNumbers(checkPlanWidth)},
        {"listening trenches",
         R"(position says (\d+) feet across and (\d+) feet down, press T ?, then again at (\d+) feet across)",
         true, onNumbers(checkListeningTrenches)},
        {"listening rows", R"(rows at (\d+) and (\d+), then (\d+), (\d+) and (\d+) feet down)",
         true, onNumbers(checkListeningRows)},
        {"listening row",
         R"(a trench every (\d+) squares, as a trench reaches (\d+) squares to each side)", true,
         onNumbers(checkTrenchReach)},
        {"listening building", R"(within the building's (\d+) squares)", true,
         figures({planColumns})},
        {"listening signs", R"(a sign of the plan stands for (\d+) squares of the row)", true,
         figures({panelScale})},
        // The review key of the squares around the marker, as the review keys' test presses it.
        {"listening around", R"(F(\d) says what lies around the marker)", true, figures({4})},
        // The help of each wait (F1).
        {"help, block",
         R"((\d+) rows of (\d+) squares around the (?:\+|marker)\W+at most \$([\d,]+))", false,
         onNumbers([](const std::vector<long>& n) {
             checkToolCost(blockFootprint, {n[0], n[1], squarePrice, n[2]});
         })},
        {"help, trench",
         R"(one row of (\d+) squares through the (?:\+|marker)\W+at most \$([\d,]+))", false,
         onNumbers([](const std::vector<long>& n) {
             checkToolCost(trenchFootprint, {n[0], squarePrice, n[1]});
         })},
        {"help, probe", R"(the square under the (?:\+|marker)\W+\$(\d+))", false,
         figures({squarePrice})},
        {"help, new game", R"(new game:? (?:with )?\$([\d,]+) at site (\d+))", false,
         onNumbers([](const std::vector<long>& n) {
             GameFixture fixture;
             startNewGame(fixture.game);
             EXPECT_EQ(n, (std::vector<long>{static_cast<long>(startingWealth),
                                             static_cast<long>(fixture.game.state.expedition)}));
         })},
        {"help, site numbers", R"(the site to start at, (\d+) to (\d+))", false,
         figures({1, static_cast<long>(lastExpedition)})},
        {"help, last site", R"(goes on to site (\d+))", false,
         figures({static_cast<long>(lastExpedition)})},
        {"help, half scale", R"(a sign for (\d+) by (\d+) squares)", false,
         figures({panelScale, panelScale})},
        {"help, review keys",
         R"(F(\d) says the figures, F(\d) the plan, F(\d) the squares around the marker(?:, F(\d) this help)?)",
         false, onNumbers(checkReviewKeys)},
        {"help, prompt again", R"(F(\d) says the prompt again)", false, figures({2})},
    };
    return all;
}

const Statement& statementNamed(const std::string& name) {
    const auto& all = statements();
    return *std::find_if(all.begin(), all.end(),
                         [&](const Statement& statement) { return statement.name == name; });
}

// A place where a text makes a statement: its words, its groups and where they stand.
struct Stated {
    std::string words;
    std::vector<std::string> groups;
    std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>> places;
};

std::vector<Stated> statedIn(const std::string& text, const Statement& statement) {
    std::vector<Stated> found;
    const std::regex pattern(statement.pattern, std::regex::icase);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
         it != std::sregex_iterator(); ++it) {
        Stated stated{it->str(), {}, {}};
        for (std::size_t group = 1; group < it->size(); ++group) {
            if ((*it)[group].matched) {
                stated.groups.push_back((*it)[group].str());
                stated.places.emplace_back(it->position(group),
                                           it->position(group) + it->length(group));
            }
        }
        found.push_back(stated);
    }
    return found;
}

// The figures of the first place where a text makes the statement.
std::vector<long> statedNumbers(const std::string& text, const std::string& name) {
    const auto found = statedIn(text, statementNamed(name));
    EXPECT_FALSE(found.empty()) << "the text does not say \"" << name << "\"";
    return found.empty() ? std::vector<long>{} : numbersOf(found.front().groups);
}

struct Text {
    std::string name;
    std::string text;
    bool guide;
};

// The help of each wait (F1), as the box shows it and as it is said, one text of its lines.
std::vector<Text> helpTexts() {
    std::vector<Text> help;
    const std::pair<HelpPhase, const char*> waits[] = {{HelpPhase::commandLoop, "a dig"},
                                                       {HelpPhase::find, "the find"},
                                                       {HelpPhase::bankruptcy, "bankruptcy"},
                                                       {HelpPhase::sitePrompt, "the site prompt"}};
    for (const auto& [phase, name] : waits) {
        std::string boxed;
        for (const std::string& line : helpBox(phase).lines) {
            boxed += line + " ";
        }
        help.push_back({std::string("help box of ") + name, collapseBlanks(boxed), false});
        std::string said;
        for (const std::string& line : spokenHelp(phase)) {
            said += line + " ";
        }
        help.push_back({std::string("spoken help of ") + name, collapseBlanks(said), false});
    }
    return help;
}

std::vector<Text> texts() {
    const std::vector<std::string> panes = briefingPanes();
    std::vector<Text> all = {{"README", readmeGuide(), true},
                             {"manual page", manualGuide(), true},
                             {"keys beside the briefing", panes[0], false},
                             {"briefing", panes[1], false},
                             {"legend beside the briefing", panes[2], false}};
    const std::vector<Text> help = helpTexts();
    all.insert(all.end(), help.begin(), help.end());
    return all;
}

std::vector<Text> guides() {
    return {{"README", readmeGuide(), true}, {"manual page", manualGuide(), true}};
}

TEST(PlayersGuide, EveryFigureItStatesIsTheGamesOwn) {
    for (const Text& text : texts()) {
        SCOPED_TRACE(text.name);
        ASSERT_FALSE(text.text.empty());
        std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>> checked;
        for (const Statement& statement : statements()) {
            SCOPED_TRACE(statement.name);
            const std::vector<Stated> found = statedIn(text.text, statement);
            for (const Stated& stated : found) {
                checked.insert(checked.end(), stated.places.begin(), stated.places.end());
                SCOPED_TRACE("\"" + stated.words + "\"");
                statement.check(stated.groups);
            }
            if (text.guide && statement.guide) {
                EXPECT_FALSE(found.empty()) << "the guide does not say it";
            }
        }
        // A number that no statement checks could drift unseen.
        const std::regex number(R"(\d+(?:,\d{3})*)");
        for (auto it = std::sregex_iterator(text.text.begin(), text.text.end(), number);
             it != std::sregex_iterator(); ++it) {
            const auto start = it->position();
            const auto end = start + it->length();
            EXPECT_TRUE(std::any_of(
                checked.begin(), checked.end(),
                [&](const auto& range) { return range.first <= start && end <= range.second; }))
                << "nothing checks " << it->str() << " in \""
                << text.text.substr(
                       static_cast<std::size_t>(std::max<std::ptrdiff_t>(start - 40, 0)), 80)
                << "\"";
        }
    }
}

// Each entry of the mark tables is checked where it stands; here, that the tables leave out no
// sign the game can mark.
TEST(PlayersGuide, TheMarkTablesGiveEverySignTheGameCanMark) {
    for (const Text& text : guides()) {
        SCOPED_TRACE(text.name);
        std::set<int> columnSigns;
        std::set<int> rowSigns;
        for (const Stated& stated : statedIn(text.text, statementNamed("mark table"))) {
            const MarkTable table = markTableOf(stated.groups);
            for (const auto& entry : table.squares) {
                EXPECT_TRUE((table.across ? columnSigns : rowSigns).insert(entry.first).second)
                    << "sign " << entry.first << " is given twice";
            }
        }
        std::set<int> marked;
        for (const auto& entry : markedSquares().columns) {
            marked.insert(entry.first);
        }
        EXPECT_EQ(columnSigns, marked);
        marked.clear();
        for (const auto& entry : markedSquares().rows) {
            marked.insert(entry.first);
        }
        EXPECT_EQ(rowSigns, marked);
    }
}

// The expeditions the game sets up place the plan and the treasure within the ranges that the
// mark tables and the trench checks go through.
TEST(PlayersGuide, TheGamePlacesThePlanAndTheTreasureWithinTheCheckedRanges) {
    forSampleExpeditions([](GameFixture& fixture) {
        const GameState& state = fixture.game.state;
        EXPECT_GE(state.planTop, digAreaTop);
        EXPECT_LT(state.planTop, digAreaTop + planTopChoices);
        EXPECT_GE(state.planLeft, digAreaLeft);
        EXPECT_LT(state.planLeft, digAreaLeft + planLeftChoices);
        EXPECT_GE(state.treasureRow - state.planTop, 1);
        EXPECT_LE(state.treasureRow - state.planTop, planRows);
        EXPECT_GE(state.treasureColumn - state.planLeft, 1);
        EXPECT_LE(state.treasureColumn - state.planLeft, treasureColumnChoices);
    });
}

// The guide counts the building's rows and columns from the edges of its plan: each shipped
// building reaches all four.
TEST(PlayersGuide, EveryBuildingFillsItsPlan) {
    int site = 0;
    for (const PlanRows& plan : shippedPlans()) {
        SCOPED_TRACE("site " + std::to_string(++site));
        const auto hasSign = [](const std::string& row, std::size_t at) {
            return at < row.size() && row[at] != openGround;
        };
        const auto anyRow = [&](std::size_t at) {
            return std::any_of(plan.begin() + 1, plan.end(),
                               [&](const std::string& row) { return hasSign(row, at); });
        };
        const auto anySign = [&](const std::string& row) {
            return row.find_first_not_of(openGround) != std::string::npos;
        };
        EXPECT_TRUE(anySign(plan[1]));
        EXPECT_TRUE(anySign(plan[planRows]));
        EXPECT_TRUE(anyRow(0));
        EXPECT_TRUE(anyRow(planColumns - 1));
    }
}

std::vector<long> takeFrom(const std::vector<long>& numbers, std::size_t first, std::size_t n) {
    if (numbers.size() < first + n) {
        ADD_FAILURE() << "too few figures";
        return {};
    }
    return {numbers.begin() + static_cast<std::ptrdiff_t>(first),
            numbers.begin() + static_cast<std::ptrdiff_t>(first + n)};
}

StatedTrenches statedTrenches(const std::string& text) {
    const std::vector<long> between = statedNumbers(text, "rows between");
    return {takeFrom(statedNumbers(text, "trenches across"), 2, 2),
            takeFrom(statedNumbers(text, "trench rows"), 1, 3), takeFrom(between, 0, 3),
            takeFrom(between, 3, 1)};
}

std::string readoutText(long feet) {
    char text[8];
    std::snprintf(text, sizeof text, "%3ld'", feet);
    return text;
}

// The trenches at the stated feet, dug by the game at sample expeditions, uncover exactly the
// squares and the signs that the count below goes by, and the readout shows the stated feet.
TEST(PlayersGuide, TheStatedTrenchesUncoverWhatTheCountGoesBy) {
    const StatedTrenches stated = statedTrenches(readmeGuide());
    ASSERT_FALSE(stated.feetAcross.empty() || stated.firstFeetDown.empty() ||
                 stated.feetDownBetween.empty());
    std::vector<long> feetDown = stated.firstFeetDown;
    feetDown.insert(feetDown.end(), stated.feetDownBetween.begin(), stated.feetDownBetween.end());
    const std::vector<Trench> trenches = trenchesAt(feetDown, stated.feetAcross);
    forSampleExpeditions([&](GameFixture& fixture) {
        Game& game = fixture.game;
        for (const Trench& trench : trenches) {
            game.state.viewRow = static_cast<float>(trench.row - markerRowOffset);
            game.state.viewColumn = static_cast<float>(trench.column - markerColumnOffset);
            drawViewport(game);
            EXPECT_EQ(fixture.screenText(readoutAcrossRow, readoutColumn, 4),
                      readoutText(trench.across));
            EXPECT_EQ(fixture.screenText(readoutDownRow, readoutColumn, 4),
                      readoutText(trench.down));
            digTrench(game);
        }
        const PlanRows plan = planOf(game);
        const int top = static_cast<int>(game.state.planTop);
        const int left = static_cast<int>(game.state.planLeft);
        for (int row = digAreaTop; row < digAreaTop + digAreaRows; ++row) {
            for (int column = digAreaLeft; column <= digAreaRight; ++column) {
                const bool treasure = row == static_cast<int>(game.state.treasureRow) &&
                                      column == static_cast<int>(game.state.treasureColumn);
                const char expected = !uncovers(trenches, row, column) ? unexcavatedGround
                                      : treasure                       ? openGround
                                                 : planSignAt(plan, top, left, row, column);
                ASSERT_EQ(fixture.surface(row, column), expected)
                    << "row " << row << ", column " << column;
            }
        }
    });
}

// The stated trench rows find every shipped site's building wherever the game puts it: two
// signs at least, so that the treasure's square, which shows open ground, cannot be the only
// one. The three rows 10 apart alone can miss one, which is why the guide goes on.
TEST(PlayersGuide, TheStatedTrenchRowsFindEveryBuildingWhereverItLies) {
    for (const Text& text : guides()) {
        SCOPED_TRACE(text.name);
        const StatedTrenches stated = statedTrenches(text.text);
        std::vector<long> everyRow = stated.firstFeetDown;
        everyRow.insert(everyRow.end(), stated.feetDownBetween.begin(),
                        stated.feetDownBetween.end());
        std::sort(everyRow.begin(), everyRow.end());
        ASSERT_EQ(stated.rowsApart.size(), 1u);
        for (std::size_t i = 1; i < everyRow.size(); ++i) {
            EXPECT_EQ(everyRow[i] - everyRow[i - 1], stated.rowsApart[0] * feetDown);
        }
        const std::vector<Trench> first = trenchesAt(stated.firstFeetDown, stated.feetAcross);
        const std::vector<Trench> all = trenchesAt(everyRow, stated.feetAcross);
        ASSERT_EQ(all.size(), 12u);
        int missedByTheFirst = 0;
        int site = 0;
        for (const PlanRows& plan : shippedPlans()) {
            ++site;
            forEveryPlacement([&](int top, int left) {
                EXPECT_GE(signsUncovered(plan, top, left, all), 2)
                    << "site " << site << " with its plan's corner at row " << top << ", column "
                    << left;
                missedByTheFirst += signsUncovered(plan, top, left, first) == 0 ? 1 : 0;
            });
        }
        EXPECT_GT(missedByTheFirst, 0);
    }
}

// The README's mark tables, the columns and the rows each sign can mean.
MarkedSquares statedMarks() {
    MarkedSquares stated;
    for (const Stated& found : statedIn(readmeGuide(), statementNamed("mark table"))) {
        const MarkTable table = markTableOf(found.groups);
        (table.across ? stated.columns : stated.rows)
            .insert(table.squares.begin(), table.squares.end());
    }
    return stated;
}

// Once uncovered, the x's squares that the mark tables give hold the treasure's, which shows
// open ground even where the plan has a sign; sometimes it is the only one that does.
TEST(PlayersGuide, TheTreasureIsTheOpenGroundAmongTheMarksSquares) {
    const MarkedSquares stated = statedMarks();
    int onASign = 0;
    int alone = 0;
    forSampleExpeditions([&](GameFixture& fixture) {
        Game& game = fixture.game;
        if (game.state.expedition == 1) {
            fixture.device.type(" "); // past the briefing
        }
        drawExpeditionScreen(game);
        const int top = static_cast<int>(game.state.planTop);
        const int left = static_cast<int>(game.state.planLeft);
        const auto rows = stated.rows.find(game.state.markRowOffset);
        const auto columns = stated.columns.find(game.state.markColumnOffset + 1);
        ASSERT_TRUE(rows != stated.rows.end() && columns != stated.columns.end());
        std::vector<std::pair<int, int>> openSquares;
        for (const int row : rows->second) {
            for (const int column : columns->second) {
                // The building's column c lies on grid column left + c - 1.
                fixture.moveMarkerTo(top + row, left + column - 1);
                digBlock(game);
                if (fixture.surface(top + row, left + column - 1) == openGround) {
                    openSquares.emplace_back(top + row, left + column - 1);
                }
            }
        }
        const std::pair<int, int> treasure{static_cast<int>(game.state.treasureRow),
                                           static_cast<int>(game.state.treasureColumn)};
        EXPECT_NE(std::find(openSquares.begin(), openSquares.end(), treasure), openSquares.end());
        onASign +=
            planSignAt(planOf(game), top, left, treasure.first, treasure.second) != openGround ? 1
                                                                                               : 0;
        alone += openSquares.size() == 1 ? 1 : 0;
    });
    EXPECT_GT(onASign, 0);
    EXPECT_GT(alone, 0);
}

// The "+" stands over what a probe uncovers; one step aside, which costs nothing, shows it. A
// second probe on open ground costs a square's price again and leaves an "o".
TEST(PlayersGuide, TheMarkerHidesWhatAProbeUncovers) {
    GameFixture fixture;
    fixture.useShippedData();
    fixture.startAtCommandLoop();
    Game& game = fixture.game;
    const int top = static_cast<int>(game.state.planTop);
    const int left = static_cast<int>(game.state.planLeft);
    // A sign on the plan's first row, right of the treasure's furthest column.
    const std::string& firstRow = game.siteLines[1];
    const std::size_t at = firstRow.find_first_not_of(openGround, treasureColumnChoices + 1);
    ASSERT_NE(at, std::string::npos);
    const int row = top + 1;
    const int column = left + static_cast<int>(at);
    fixture.moveMarkerTo(row, column);
    const float before = game.state.wealth;
    fixture.device.type("p");
    fixture.runScripted(Phase::runCommandLoop);
    EXPECT_EQ(fixture.surface(row, column), firstRow[at]);
    EXPECT_EQ(fixture.screenText(markerScreenRow, markerScreenColumn, 1), "+");
    EXPECT_EQ(game.state.wealth, before - static_cast<float>(squarePrice));
    fixture.device.press(ScanCode::right);
    fixture.runScripted(Phase::runCommandLoop);
    EXPECT_EQ(fixture.screenText(markerScreenRow, markerScreenColumn - 1, 1),
              std::string(1, firstRow[at]));
    EXPECT_EQ(game.state.wealth, before - static_cast<float>(squarePrice));

    // The dig area's first row never holds the plan: open ground.
    fixture.moveMarkerTo(digAreaTop, column);
    fixture.device.type("p");
    fixture.runScripted(Phase::runCommandLoop);
    EXPECT_EQ(fixture.surface(digAreaTop, column), openGround);
    fixture.device.type("p");
    fixture.runScripted(Phase::runCommandLoop);
    EXPECT_EQ(fixture.surface(digAreaTop, column), probeMark);
    EXPECT_EQ(game.state.wealth, before - 3 * static_cast<float>(squarePrice));
}

TEST(PlayersGuide, ExplainsEverySignOfTheShippedSites) {
    GameFixture fixture;
    fixture.useShippedData();
    startProgram(fixture.game);
    std::map<std::string, int> firstSite;
    for (int site = 1; site <= lastExpedition; ++site) {
        fixture.game.state.expedition = static_cast<float>(site);
        beginExpedition(fixture.game);
        for (const int field : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 18, 19, 20, 21, 22}) {
            for (const char c : fixture.game.siteLines[static_cast<std::size_t>(field)]) {
                if (c != ' ') {
                    firstSite.emplace(cp437ToUtf8(static_cast<std::uint8_t>(c)), site);
                }
            }
        }
    }
    for (const Text& text : guides()) {
        for (const auto& [sign, site] : firstSite) {
            EXPECT_NE(text.text.find(sign), std::string::npos)
                << text.name << " does not explain " << sign << ", used at site " << site;
        }
    }
}

// Where the output device cannot draw the PC's lines, the manual page shows each PC sign as the
// ASCII stand-in that the game's terminal shows for it; every sign the page uses has one.
TEST(PlayersGuide, TheManualPageFallsBackToTheGamesAsciiSigns) {
    const std::string page = manualPage();
    const std::string block = between(page, "\n.if !c\\[u2500] \\{\\\n", "\n.\\}\n");
    std::map<char32_t, std::string> fallbacks;
    const std::regex definition(R"(^\.char \\\[u([0-9A-F]{4})\] (\S+)$)");
    for (const std::string& line : linesOf(block)) {
        std::smatch match;
        if (std::regex_match(line, match, definition)) {
            fallbacks[static_cast<char32_t>(std::stoul(match[1], nullptr, 16))] = match[2];
        }
    }
    const std::regex glyph(R"(\\\[u([0-9A-F]{4})\])");
    std::set<char32_t> used;
    const std::string text = page.substr(page.find("\n.SH "));
    for (auto it = std::sregex_iterator(text.begin(), text.end(), glyph);
         it != std::sregex_iterator(); ++it) {
        used.insert(static_cast<char32_t>(std::stoul((*it)[1], nullptr, 16)));
    }
    ASSERT_FALSE(used.empty());
    std::set<char32_t> defined;
    for (const auto& [codePoint, standIn] : fallbacks) {
        defined.insert(codePoint);
        const auto byte = unicodeToCp437(codePoint);
        ASSERT_TRUE(byte.has_value()) << utf8Encode(codePoint) << " is no PC sign";
        EXPECT_EQ(standIn, std::string(1, cp437ToAscii(*byte)))
            << "the stand-in for " << utf8Encode(codePoint);
    }
    EXPECT_EQ(defined, used);
}

} // namespace
} // namespace vorna::testing
