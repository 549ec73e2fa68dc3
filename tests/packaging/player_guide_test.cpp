// The players' guide, "How to find the treasure" in the README and in the manual page, and the
// briefing on the screen template, checked against the game: every figure they state is the
// game's own, every claim they make about the site holds for every placement of the building,
// and every sign the site plans use is explained.
#include "game/flow/game_rules.h"
#include "game/flow/phases.h"
#include "game/site/screen_layout.h"
#include "platform/cp437.h"
#include "tests/support/game_fixture.h"

#include <algorithm>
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

// The README's section as read: no code quotes, no numbers of list items.
std::string readmeGuide() {
    std::string text = between(readWholeFile(sourceDirectory() / "README.md"),
                               "## How to find the treasure\n", "\n## ");
    text = std::regex_replace(text, std::regex("`"), "");
    text = std::regex_replace(text, std::regex(R"(\n *\d+\. )"), "\n");
    return collapseBlanks(text);
}

// The manual page's section as a reader sees it: requests reduced to their words, list items
// to nothing, special characters to their glyphs.
std::string manualGuide() {
    const std::string source = between(readWholeFile(sourceDirectory() / "app/vorna.6"),
                                       ".SH \"HOW TO FIND THE TREASURE\"", "\n.SH ");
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

// The columns of the dig area, counted from 1, that a trench with the marker in `column`
// uncovers.
std::pair<int, int> trenchColumns(int column) {
    return {std::max(1, column + trenchFootprint.firstColumn),
            std::min(digAreaColumns, column + trenchFootprint.lastColumn)};
}

int footprintRows(const Footprint& footprint) {
    return footprint.lastRow - footprint.firstRow + 1;
}

int footprintColumns(const Footprint& footprint) {
    return footprint.lastColumn - footprint.firstColumn + 1;
}

constexpr long squarePrice = static_cast<long>(unitsPerSquare * dollarsPerUnit);

// A statement of the texts: the pattern finds it, each group one stated number, and `check`
// holds the numbers against the game. `guide` statements must be in both the README and the
// manual page.
struct Statement {
    std::string name;
    std::string pattern;
    bool guide;
    std::function<void(const std::vector<long>&)> check;
};

std::function<void(const std::vector<long>&)> figures(std::vector<long> expected) {
    return [expected](const std::vector<long>& stated) { EXPECT_EQ(stated, expected); };
}

// The readout counts feet from the datum mark, which lies diagonally before the dig area's
// first square: a whole number of squares is a row or column of the dig area counted from 1.
int squaresFromFeet(long feet, int feetPerSquare, int squares) {
    EXPECT_EQ(feet % feetPerSquare, 0) << feet << " feet is no whole square";
    const int square = static_cast<int>(feet / feetPerSquare);
    EXPECT_TRUE(square >= 1 && square <= squares) << feet << " feet is outside the dig area";
    return square;
}

void checkTrenchesAcross(const std::vector<long>& n) {
    ASSERT_EQ(n.size(), 4u);
    EXPECT_EQ(n[0], planColumns);
    EXPECT_EQ(n[1] * feetAcross, n[3] - n[2]);
    const auto first = trenchColumns(squaresFromFeet(n[2], feetAcross, digAreaColumns));
    const auto second = trenchColumns(squaresFromFeet(n[3], feetAcross, digAreaColumns));
    for (int left = 1; left <= planLeftChoices; ++left) {
        const int right = left + planColumns - 1;
        const auto crosses = [&](std::pair<int, int> trench) {
            return trench.first <= right && trench.second >= left;
        };
        EXPECT_TRUE(crosses(first) || crosses(second))
            << "a building in columns " << left << " to " << right << " is missed";
    }
}

void checkTrenchRows(const std::vector<long>& n) {
    ASSERT_EQ(n.size(), 5u);
    EXPECT_EQ(n[0], planRows);
    EXPECT_EQ(n[1] * feetDown, n[3] - n[2]);
    EXPECT_EQ(n[1] * feetDown, n[4] - n[3]);
    std::vector<int> rows;
    for (std::size_t i = 2; i < 5; ++i) {
        rows.push_back(squaresFromFeet(n[i], feetDown, digAreaRows));
    }
    // The plan's rows lie below its top edge, which is one of the first rows of the area.
    for (int top = 1; top <= planTopChoices; ++top) {
        const int first = top + 1;
        const int last = top + planRows;
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
                                [&](int row) { return row >= first && row <= last; }))
            << "a building in rows " << first << " to " << last << " is missed";
    }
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
         true, checkTrenchesAcross},
        {"trench rows",
         R"(it is (\d+) rows down, so rows of trenches (\d+) rows apart, at (\d+), (\d+) and (\d+) feet down)",
         true, checkTrenchRows},
        {"mark example",
         R"((\d+)(?:st|nd|rd|th) sign from the left and (\d+)(?:st|nd|rd|th) from the top, say, puts it in columns (\d+) to (\d+) and rows (\d+) to (\d+))",
         true, checkMarkExample},
        {"square price", R"((\d+) work units at \$(\d+) a unit: \$(\d+) a square)", true,
         figures(
             {static_cast<long>(unitsPerSquare), static_cast<long>(dollarsPerUnit), squarePrice})},
        {"square price, briefing", R"(costs \$(\d+): (\d+) work units at \$(\d+))", false,
         figures(
             {squarePrice, static_cast<long>(unitsPerSquare), static_cast<long>(dollarsPerUnit)})},
        {"square price, legend", R"(\$(\d+) per square)", false, figures({squarePrice})},
        {"block", R"((\d+) rows (?:of|by) (\d+) squares)" + toolCost, true,
         [](const std::vector<long>& n) { checkToolCost(blockFootprint, n); }},
        {"trench", R"(one row of (\d+) squares)" + toolCost, true,
         [](const std::vector<long>& n) { checkToolCost(trenchFootprint, n); }},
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
        {"first site", R"(it starts site (\d+))", true,
         [](const std::vector<long>& n) {
             GameFixture fixture;
             startNewGame(fixture.game);
             EXPECT_EQ(n, std::vector<long>{static_cast<long>(fixture.game.state.expedition)});
         }},
    };
    return all;
}

struct Text {
    std::string name;
    std::string text;
    bool guide;
};

std::vector<Text> texts() {
    const std::vector<std::string> panes = briefingPanes();
    return {{"README", readmeGuide(), true},
            {"manual page", manualGuide(), true},
            {"keys beside the briefing", panes[0], false},
            {"briefing", panes[1], false},
            {"legend beside the briefing", panes[2], false}};
}

TEST(PlayersGuide, EveryFigureItStatesIsTheGamesOwn) {
    for (const Text& text : texts()) {
        SCOPED_TRACE(text.name);
        ASSERT_FALSE(text.text.empty());
        std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>> checked;
        for (const Statement& statement : statements()) {
            SCOPED_TRACE(statement.name);
            const std::regex pattern(statement.pattern, std::regex::icase);
            int found = 0;
            for (auto it = std::sregex_iterator(text.text.begin(), text.text.end(), pattern);
                 it != std::sregex_iterator(); ++it, ++found) {
                std::vector<long> numbers;
                for (std::size_t group = 1; group < it->size(); ++group) {
                    if ((*it)[group].matched) {
                        numbers.push_back(
                            std::stol(std::regex_replace((*it)[group].str(), std::regex(","), "")));
                        checked.emplace_back(it->position(group),
                                             it->position(group) + it->length(group));
                    }
                }
                SCOPED_TRACE("\"" + it->str() + "\"");
                statement.check(numbers);
            }
            if (text.guide && statement.guide) {
                EXPECT_GT(found, 0) << "the guide does not say it";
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

TEST(PlayersGuide, TheTreasureLiesInTheNineSquaresOfItsMark) {
    // The mark's sign stands for the building's squares scale * (sign - 1) + 1 to scale * sign;
    // the treasure is in one of those, in the column just left of them or the row just below.
    for (const auto& [sign, columns] : markedSquares().columns) {
        for (const int column : columns) {
            EXPECT_TRUE(column >= panelScale * (sign - 1) && column <= panelScale * sign)
                << "column " << column << " marked on sign " << sign;
        }
    }
    for (const auto& [sign, rows] : markedSquares().rows) {
        for (const int row : rows) {
            EXPECT_TRUE(row >= panelScale * (sign - 1) + 1 && row <= panelScale * sign + 1)
                << "row " << row << " marked on sign " << sign;
        }
    }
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
    const std::vector<Text> all = texts();
    for (const Text& text : {all[0], all[1]}) {
        for (const auto& [sign, site] : firstSite) {
            EXPECT_NE(text.text.find(sign), std::string::npos)
                << text.name << " does not explain " << sign << ", used at site " << site;
        }
    }
}

} // namespace
} // namespace vorna::testing
