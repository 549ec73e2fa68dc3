// F1 and the review keys: the help box over the picture that leaves every cell as it was, the
// sentences for a listening player, and that the game never gets these keys.
#include "game/site/help_text.h"
#include "tests/game/site/listening_game.h"

#include <gtest/gtest.h>

namespace vorna::testing {
namespace {

const KeyEvent f1 = KeyEvent::extended(ScanCode::f1);

bool holdsText(const Screen& screen, const std::string& text) {
    for (int row = 1; row <= screenRows; ++row) {
        if (screenText(screen, row, 1, screenColumns).find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// A wait where the game answers no function key, and a key it would act on there.
struct Wait {
    const char* name;
    HelpPhase help;
    // Brings the game to the wait, `then` answered there.
    void (*reach)(ListeningGame&, const std::vector<KeyEvent>& then);
    KeyEvent acting;
};

void answer(ListeningGame& g, const std::vector<KeyEvent>& keys) {
    for (const KeyEvent& key : keys) {
        g.device.answer(key);
    }
}

void reachCommandLoop(ListeningGame& g, const std::vector<KeyEvent>& then) {
    g.startAtCommandLoop();
    answer(g, then);
    g.resume(Phase::runCommandLoop);
}

void reachFind(ListeningGame& g, const std::vector<KeyEvent>& then) {
    g.startAtCommandLoop();
    g.moveMarkerTo(static_cast<int>(g.game.state.treasureRow),
                   static_cast<int>(g.game.state.treasureColumn));
    g.device.answer("p");
    ASSERT_EQ(g.resume(Phase::runCommandLoop), Phase::findTreasure);
    answer(g, then);
    g.runPhase(Phase::findTreasure);
}

void reachBankruptcy(ListeningGame& g, const std::vector<KeyEvent>& then) {
    g.startAtCommandLoop();
    g.game.state.wealth = 1;
    g.device.answer("t");
    ASSERT_EQ(g.resume(Phase::runCommandLoop), Phase::declareBankruptcy);
    answer(g, then);
    g.runPhase(Phase::declareBankruptcy);
}

void reachSitePrompt(ListeningGame& g, const std::vector<KeyEvent>& then) {
    g.setUpFirstSite();
    g.device.answer("j");
    ASSERT_EQ(g.runPhase(Phase::drawExpeditionScreen), Phase::selectSite);
    answer(g, then);
    g.runPhase(Phase::selectSite);
}

const Wait waits[] = {
    {"command loop", HelpPhase::commandLoop, reachCommandLoop, KeyEvent::character('t')},
    {"find", HelpPhase::find, reachFind, KeyEvent::control(ControlCode::enter)},
    {"bankruptcy", HelpPhase::bankruptcy, reachBankruptcy, KeyEvent::character('s')},
    {"site prompt", HelpPhase::sitePrompt, reachSitePrompt, KeyEvent::character('5')},
};

// Each game alike (the same time of day, so the same sites): one to the wait, one that presses
// F1 there, one that presses F1 and then a key the game would act on.
TEST(HelpBox, ShowsOverThePictureAndItsKeyLeavesEveryCellAsItWas) {
    for (const Wait& wait : waits) {
        SCOPED_TRACE(wait.name);
        ListeningGame plain(false);
        wait.reach(plain, {});
        const Screen before = plain.console.screen();
        ASSERT_EQ(plain.device.lastFrame(), before);

        ListeningGame helped(false);
        wait.reach(helped, {f1});
        const Screen boxed = helped.device.lastFrame();
        EXPECT_TRUE(holdsText(boxed, helpBox(wait.help).title));
        EXPECT_TRUE(holdsText(boxed, "ANY KEY GOES BACK"));
        EXPECT_FALSE(helped.device.lastCursor().visible);
        EXPECT_TRUE(helped.keys.boxShown());
        EXPECT_EQ(helped.console.screen(), before);

        // The key that takes the box away does nothing else.
        ListeningGame closed(false);
        wait.reach(closed, {f1, wait.acting});
        EXPECT_FALSE(closed.keys.boxShown());
        EXPECT_EQ(closed.device.lastFrame(), before);
        EXPECT_EQ(closed.console.screen(), before);
        EXPECT_EQ(closed.device.lastCursor().visible, plain.device.lastCursor().visible);
        EXPECT_EQ(closed.game.state.wealth, plain.game.state.wealth);
        EXPECT_EQ(closed.game.state.expedition, plain.game.state.expedition);
        EXPECT_EQ(closed.taken.keys, plain.taken.keys);
    }
}

// Where every key acts, F1 is the game's: it starts the expedition at the briefing and ends the
// program at the closing screen.
TEST(HelpBox, F1IsTheGamesKeyWhereEveryKeyActs) {
    ListeningGame g(false);
    g.setUpFirstSite();
    g.device.answer(f1);
    EXPECT_EQ(g.runPhase(Phase::drawExpeditionScreen), Phase::runCommandLoop);
    g.device.answer(KeyEvent::control(ControlCode::escape));
    EXPECT_EQ(g.runPhase(Phase::runCommandLoop), Phase::showFinalTally);
    g.device.answer(f1);
    EXPECT_EQ(g.runPhase(Phase::showFinalTally), Phase::ended);
    EXPECT_EQ(g.taken.keys,
              (std::vector<KeyEvent>{f1, KeyEvent::control(ControlCode::escape), f1}));
    EXPECT_FALSE(g.keys.boxShown());
}

TEST(HelpBox, FitsTheScreenInEveryWait) {
    for (const Wait& wait : waits) {
        const HelpBox box = helpBox(wait.help);
        EXPECT_LE(box.lines.size() + 4, static_cast<std::size_t>(screenRows - 1)) << wait.name;
        for (const std::string& line : box.lines) {
            EXPECT_LE(line.size(), static_cast<std::size_t>(helpBoxWidth)) << line;
        }
    }
}

TEST(ReviewKeys, AListeningPlayerHearsThemAndTheGameNeverGetsThem) {
    ListeningGame g;
    g.startAtCommandLoop();
    const std::size_t keysTaken = g.taken.keys.size();
    const int frames = g.device.frames();
    struct Review {
        ScanCode key;
        std::string first;
    };
    const Review reviews[] = {
        {ScanCode::f1, spokenHelp(HelpPhase::commandLoop).front()},
        {ScanCode::f2, "Position 3 feet across, 6 feet down."},
        {ScanCode::f3, "The plan at half scale, 5 rows of 20 signs, each for 2 by 2 squares of "
                       "the building:"},
        {ScanCode::f4, "At the marker: undug. Around it: datum mark above 1 left, undug the marker "
                       "to 13 right, undug below the marker to 13 right; outside elsewhere."},
    };
    for (const Review& review : reviews) {
        const std::size_t from = g.transcript.lines.size();
        g.device.answer(review.key);
        g.resume(Phase::runCommandLoop);
        ASSERT_GT(g.transcript.lines.size(), from);
        EXPECT_EQ(g.transcript.lines[from].text, review.first);
    }
    EXPECT_EQ(g.taken.keys.size(), keysTaken);
    EXPECT_EQ(g.device.frames(), frames);
    EXPECT_FALSE(g.keys.boxShown());

    // At the site prompt F2 says the prompt and what is typed; the line goes on.
    ListeningGame prompt;
    reachSitePrompt(prompt, {KeyEvent::character('4'), KeyEvent::extended(ScanCode::f2),
                             KeyEvent::control(ControlCode::enter)});
    EXPECT_EQ(prompt.game.state.expedition, 4);
    const std::vector<std::string> said = prompt.transcript.texts();
    EXPECT_EQ(std::vector<std::string>(said.end() - 2, said.end()),
              (std::vector<std::string>{"ENTER SITE # (1 - 10) AND PRESS RETURN:", "Typed 4."}));
}

} // namespace
} // namespace vorna::testing
