// The describer's sentences against the screen the game shows: every screen kind's words and
// figures, what each key in play changed, and the plan and its x.
#include "game/flow/game_rules.h"
#include "tests/game/site/listening_game.h"

#include <gtest/gtest.h>
#include <regex>

namespace vorna::testing {
namespace {

// A row's text between two columns as the describer reads it: no blanks at the ends, one for
// each run of blanks inside.
std::string shownText(const ListeningGame& g, int row, int first, int last) {
    const std::string text = g.screenText(row, first, last - first + 1);
    return std::regex_replace(std::regex_replace(text, std::regex(" +"), " "), std::regex("^ | $"),
                              "");
}

std::string windowRow(const ListeningGame& g, int row) {
    return shownText(g, row, siteWindowLeft, siteWindowLeft + siteWindowColumns - 1);
}

// Each non-blank row of the site window's cells, between `first` and `last`, said as a line
// of its own, with the urgency given.
void expectWindowRowsSaid(const ListeningGame& g, std::initializer_list<int> rows,
                          Urgency urgency) {
    int said = 0;
    for (const int row : rows) {
        const std::string text = windowRow(g, row);
        if (text.empty()) {
            continue;
        }
        const auto line = g.transcript.find(text);
        ASSERT_TRUE(line) << "row " << row << " \"" << text << "\" is not said";
        EXPECT_EQ(line->urgency, urgency) << text;
        ++said;
    }
    EXPECT_GT(said, 0);
}

std::string figure(const ListeningGame& g, const FigurePlace& place) {
    return shownText(g, place.row, place.column,
                     place.column + static_cast<int>(place.mask.size()) - 1);
}

TEST(ScreenDescriber, TellsTheBriefingInReadingOrder) {
    ListeningGame g;
    ASSERT_FALSE(g.run());
    const std::vector<std::string> said = g.transcript.texts();
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.front(), shownText(g, 2, 2, 79));
    std::vector<std::string> rows;
    for (int row = siteWindowTop; row <= siteWindowBottom; ++row) {
        if (const std::string text = windowRow(g, row); !text.empty()) {
            rows.push_back(text);
        }
    }
    ASSERT_GE(said.size(), rows.size() + 3);
    EXPECT_EQ(std::vector<std::string>(said.begin() + 1, said.begin() + 1 + rows.size()), rows);
    // The keys on the left and the legend on the right, each a line of its rows' words.
    for (const auto& [first, last, line] :
         {std::tuple{2, 11, said[rows.size() + 1]}, std::tuple{70, 79, said[rows.size() + 2]}}) {
        std::string words;
        for (int row = siteWindowTop; row <= siteWindowBottom; ++row) {
            if (const std::string text = shownText(g, row, first, last); !text.empty()) {
                words += (words.empty() ? "" : " ") + text;
            }
        }
        EXPECT_EQ(line, words);
    }
}

// "Plan row 2: wall down 1, stone 7 to 14." as the twenty signs' names, blank for open.
std::vector<std::string> planRowNames(const std::string& line) {
    std::vector<std::string> names(panelPlanColumns);
    const std::string runs = line.substr(line.find(": ") + 2, line.size() - line.find(": ") - 3);
    if (runs == "open") {
        return names;
    }
    const std::regex run(R"(([^,0-9]+) (\d+)(?: to (\d+))?)");
    for (auto it = std::sregex_iterator(runs.begin(), runs.end(), run);
         it != std::sregex_iterator(); ++it) {
        const int first = std::stoi((*it)[2]);
        const int last = (*it)[3].matched ? std::stoi((*it)[3]) : first;
        for (int sign = first; sign <= last; ++sign) {
            names.at(static_cast<std::size_t>(sign - 1)) =
                std::regex_replace((*it)[1].str(), std::regex("^ +"), "");
        }
    }
    return names;
}

TEST(ScreenDescriber, TellsANewSiteItsTitleFiguresAndPlanSignBySign) {
    ListeningGame g;
    g.startAtCommandLoop();
    const std::vector<std::string> said = g.transcript.texts();
    const auto start = std::find_if(said.begin(), said.end(), [](const std::string& line) {
        return line.starts_with("Expedition ");
    });
    ASSERT_NE(start, said.end());
    ASSERT_GE(said.end() - start, 2 + 1 + panelPlanRows + 1);
    EXPECT_EQ(*start,
              "Expedition " + shownText(g, 18, 66, 69) + ": " + shownText(g, 2, 40, 78) + ".");
    EXPECT_EQ(start[1], "Money left " + figure(g, moneyPlace) + ". Position " +
                            shownText(g, readoutAcrossRow, readoutColumn, readoutColumn + 2) +
                            " feet across, " +
                            shownText(g, readoutDownRow, readoutColumn, readoutColumn + 2) +
                            " feet down.");
    int marks = 0;
    for (int row = 1; row <= panelPlanRows; ++row) {
        const std::string& line = start[2 + row];
        ASSERT_TRUE(line.starts_with("Plan row " + std::to_string(row) + ": ")) << line;
        const std::vector<std::string> names = planRowNames(line);
        for (int sign = 1; sign <= panelPlanColumns; ++sign) {
            const char shown = g.screenText(panelPlanTop + row - 1, panelPlanLeft + sign - 1, 1)[0];
            marks += shown == planMark ? 1 : 0;
            EXPECT_EQ(names[static_cast<std::size_t>(sign - 1)],
                      shown == ' ' ? "" : planSignName(shown))
                << "plan row " << row << ", sign " << sign;
        }
    }
    EXPECT_EQ(marks, 1);
    EXPECT_TRUE(start[3 + panelPlanRows].starts_with(
        "The x is on plan row " + std::to_string(g.game.state.markRowOffset) + ", sign " +
        std::to_string(g.game.state.markColumnOffset + 1) + " from the left: "))
        << start[3 + panelPlanRows];
}

// Every place the game can give the treasure: the x's sentence names the building's row and
// column where it lies among those it gives.
TEST(ScreenDescriber, TheXsSentenceHoldsTheTreasuresRowAndColumn) {
    ListeningGame g;
    g.startAtCommandLoop();
    GameState& state = g.game.state;
    const std::regex sentence(
        R"(The x is on plan row (\d+), sign (\d+) from the left: the treasure lies in the building's rows? (\d+)(?: to (\d+))?, columns? (\d+)(?: to (\d+))?\.)");
    for (int rowsDown = 1; rowsDown <= planRows; ++rowsDown) {
        for (int across = 1; across <= treasureColumnChoices; ++across) {
            state.treasureRow = state.planTop + static_cast<float>(rowsDown);
            state.treasureColumn = state.planLeft + static_cast<float>(across);
            g.device.answer(" ");
            g.runPhase(Phase::drawExpeditionScreen);
            g.describer.sayPlan();
            std::smatch match;
            const std::string last = g.transcript.lines.back().text;
            ASSERT_TRUE(std::regex_match(last, match, sentence)) << last;
            const auto within = [&](int value, int first) {
                const int from = std::stoi(match[first]);
                const int to = match[first + 1].matched ? std::stoi(match[first + 1]) : from;
                return value >= from && value <= to;
            };
            EXPECT_EQ(std::stoi(match[1]), state.markRowOffset);
            EXPECT_EQ(std::stoi(match[2]), state.markColumnOffset + 1);
            // The building's column 1 is the plan's left edge.
            EXPECT_TRUE(within(rowsDown, 3) && within(across + 1, 5))
                << rowsDown << " down, " << across << " across: " << last;
        }
    }
}

// A stretch of the dig area's buried ground laid out for the test: the rest is open ground.
void layOut(ListeningGame& g, int row, int column, const std::string& signs) {
    for (std::string& line : g.game.siteGrid.buriedGrid) {
        std::fill(line.begin(), line.end(), ' ');
    }
    g.game.siteGrid.buriedGrid[static_cast<std::size_t>(row)].replace(
        static_cast<std::size_t>(column - 1), signs.size(), signs);
}

// The keys of a dig and what each is told, typed ahead all at once or answered one by one.
struct KeyTold {
    KeyEvent key;
    std::vector<std::string> told;
};

std::vector<KeyTold> aDig() {
    const KeyEvent right = KeyEvent::extended(ScanCode::right);
    const KeyEvent up = KeyEvent::extended(ScanCode::up);
    const KeyEvent down = KeyEvent::extended(ScanCode::down);
    const std::string trench = "Trench: outside 13 left to 4 left, wall 2 left, wall 1 right to 2 "
                               "right, post 5 right, inner wall down 9 right; open ground "
                               "elsewhere.";
    return {
        {right, {"6 feet across."}},
        {right, {"9 feet across."}},
        {right, {"12 feet across."}},
        {down, {"12 feet down."}},
        {up, {"6 feet down."}},
        {up, {"Up refused: the edge of the dig area."}},
        {down, {"12 feet down."}},
        {KeyEvent::character('t'),
         {trench, "Action 306 units, $612. Site 306 units, $612. Money left $24,388."}},
        {KeyEvent::character('T'), {trench, "Action 0 units, $0."}},
        {KeyEvent::character('p'),
         {"Probe: probe mark at the marker.",
          "Action 18 units, $36. Site 324 units, $648. Money left $24,352."}},
        {KeyEvent::character('P'),
         {"Probe refused: probe mark at the marker, nothing to dig.", "Action 0 units, $0."}},
        {right, {"15 feet across, on wall."}},
        {KeyEvent::character('s'),
         {"Block: wall 3 left, probe mark 1 left, wall the marker to 1 right; open ground "
          "elsewhere.",
          "Action 252 units, $504. Site 576 units, $1,152. Money left $23,848."}},
        {KeyEvent::character('x'), {"That key does nothing here. F1 says the keys."}},
    };
}

std::vector<std::string> toldInADig(bool typedAhead) {
    ListeningGame g;
    g.startAtCommandLoop();
    // The trench runs along the dig area's second row with the marker in its fourth column.
    layOut(g, digAreaTop + 1, digAreaLeft + 1, "\xDB  \xDB\xDB  \xFE   \xBA");
    const std::size_t from = g.transcript.lines.size();
    for (const KeyTold& step : aDig()) {
        if (typedAhead) {
            g.device.press(step.key);
        } else {
            g.device.answer(step.key);
        }
    }
    g.resume(Phase::runCommandLoop);
    return g.transcript.texts(from);
}

TEST(ScreenDescriber, TellsWhatEachKeyInPlayChanged) {
    std::vector<std::string> expected;
    for (const KeyTold& step : aDig()) {
        expected.insert(expected.end(), step.told.begin(), step.told.end());
    }
    EXPECT_EQ(toldInADig(false), expected);
    // Keys typed ahead reach the game without a frame between them, and each is told alone.
    EXPECT_EQ(toldInADig(true), expected);
}

// The marker to the treasure's square, then a probe: the find.
void probeTheTreasure(ListeningGame& g) {
    g.moveMarkerTo(static_cast<int>(g.game.state.treasureRow),
                   static_cast<int>(g.game.state.treasureColumn));
    g.device.answer("p");
    ASSERT_EQ(g.resume(Phase::runCommandLoop), Phase::findTreasure);
}

TEST(ScreenDescriber, TellsTheFindAndTheClosingTallyOfACompletedGame) {
    ListeningGame g;
    g.setUpFirstSite();
    g.game.state.expedition = lastExpedition;
    g.runPhase(Phase::beginExpedition);
    g.runPhase(Phase::drawExpeditionScreen);
    g.runPhase(Phase::runCommandLoop);
    // A site after the first has no briefing: its first line is the site's own.
    ASSERT_FALSE(g.transcript.lines.empty());
    EXPECT_TRUE(g.transcript.lines.front().text.starts_with("Expedition 10: "))
        << g.transcript.lines.front().text;
    probeTheTreasure(g);
    g.runPhase(Phase::findTreasure);
    expectWindowRowsSaid(g, {4, 5, 15, 16}, Urgency::assertive);
    const std::vector<std::string> said = g.transcript.texts();
    EXPECT_EQ(said[said.size() - 6], "Probe: open ground at the marker.");
    EXPECT_EQ(windowRow(g, 16), "PRESS RETURN/ENTER FOR FINAL TALLY");

    // Another key is refused; Enter goes on (the find drawn again, as it is already told).
    g.device.answer("q");
    g.device.answer(KeyEvent::control(ControlCode::enter));
    ASSERT_EQ(g.resume(Phase::findTreasure), Phase::showFinalTally);
    EXPECT_EQ(g.transcript.count("Only Enter goes on."), 1U);
    g.runPhase(Phase::showFinalTally);
    expectWindowRowsSaid(g, {6, 8, 10, 12, 15, 16}, Urgency::polite);
    EXPECT_TRUE(windowRow(g, 8).starts_with("YOUR TOTAL WEALTH IS: $"));
}

TEST(ScreenDescriber, TellsBankruptcyAndTheClosingTallyOfAnUnfinishedGame) {
    ListeningGame g;
    g.startAtCommandLoop();
    g.game.state.wealth = 36;
    g.device.answer("t");
    ASSERT_EQ(g.resume(Phase::runCommandLoop), Phase::declareBankruptcy);
    g.device.answer("x");
    g.runPhase(Phase::declareBankruptcy);
    EXPECT_TRUE(g.transcript.find("Action 252 units, $504. Site 252 units, $504. Money left $0."));
    expectWindowRowsSaid(g, {siteWindowBottom}, Urgency::assertive);
    EXPECT_EQ(g.transcript.lines.back().text, "Only S or Q: S starts over, Q quits.");

    g.device.answer("q");
    ASSERT_EQ(g.resume(Phase::declareBankruptcy), Phase::showFinalTally);
    g.runPhase(Phase::showFinalTally);
    expectWindowRowsSaid(g, {6, 10, 12, 15, 16}, Urgency::polite);
    EXPECT_EQ(windowRow(g, 6), "THANKS FOR PLAYING!");
}

const std::string sitePrompt = "ENTER SITE # (1 - 10) AND PRESS RETURN:";

// What is told from the first site prompt on.
std::vector<std::string> toldFromThePrompt(const ListeningGame& g) {
    std::vector<std::string> said = g.transcript.texts();
    said.erase(said.begin(), std::find(said.begin(), said.end(), sitePrompt));
    return said;
}

TEST(ScreenDescriber, TellsTheSitePromptItsRefusalsAndWhatIsTyped) {
    ListeningGame g;
    g.device.answer("j");
    g.device.answer("abc\r");
    g.device.answer("1E39\r");
    ASSERT_FALSE(g.run());
    EXPECT_EQ(toldFromThePrompt(g),
              (std::vector<std::string>{sitePrompt, "Typed a.", "Typed ab.", "Typed abc.",
                                        "Redo from start", sitePrompt, "Typed 1.", "Typed 1E.",
                                        "Typed 1E3.", "Typed 1E39.", "Overflow", "Redo from start",
                                        sitePrompt}));
    // The messages and the prompts as the screen shows them.
    EXPECT_EQ(shownText(g, 8, 20, 59), sitePrompt);
    EXPECT_EQ(shownText(g, 10, 1, 15), "Redo from start");
    EXPECT_EQ(shownText(g, 11, 1, 40), sitePrompt);
    EXPECT_EQ(shownText(g, 13, 1, 8), "Overflow");
    EXPECT_EQ(shownText(g, 14, 1, 15), "Redo from start");
    EXPECT_EQ(shownText(g, 15, 1, 40), sitePrompt);

    // A number out of range: the prompt again on a freshly blanked window, without a message.
    ListeningGame again;
    again.device.answer("j");
    again.device.answer("12\r");
    again.device.answer("7");
    again.device.answer("\b");
    // A key the line editor does nothing with is said to do nothing.
    again.device.answer(ScanCode::left);
    ASSERT_FALSE(again.run());
    EXPECT_EQ(toldFromThePrompt(again),
              (std::vector<std::string>{sitePrompt, "Typed 1.", "Typed 12.", sitePrompt, "Typed 7.",
                                        "Typed nothing.",
                                        "That key does nothing here. F1 says the keys."}));
}

TEST(ScreenDescriber, TellsTheFatalReportAndABreak) {
    ListeningGame g;
    std::filesystem::remove(g.folder.path() / "VORNA.S1");
    g.device.answer("k");
    ASSERT_EQ(g.run(), 1);
    ASSERT_FALSE(g.game.stopReason.empty());
    bool shown = false;
    for (int row = 1; row <= screenRows; ++row) {
        shown =
            shown || shownText(g, row, 1, 80)
                         .starts_with(std::regex_replace(g.game.stopReason, std::regex(" +"), " "));
    }
    EXPECT_TRUE(shown);
    const std::vector<std::string> said = g.transcript.texts();
    EXPECT_EQ(said,
              (std::vector<std::string>{g.game.stopReason, "Hit any key to return to system"}));
    EXPECT_EQ(g.transcript.lines.front().urgency, Urgency::assertive);

    ListeningGame broken;
    broken.device.answer("j");
    broken.device.answer("12");
    broken.device.answer(KeyEvent::control(ControlCode::ctrlC));
    broken.device.answer("k");
    ASSERT_EQ(broken.run(), 1);
    const std::vector<std::string> end = broken.transcript.texts();
    ASSERT_GE(end.size(), 2U);
    EXPECT_EQ(std::vector<std::string>(end.end() - 2, end.end()),
              (std::vector<std::string>{"*Break*", "Hit any key to return to system"}));
}

} // namespace
} // namespace vorna::testing
