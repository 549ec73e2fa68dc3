#include "game/replay/recording_store.h"
#include "game/replay/replay_player.h"
#include "game/site/screen_layout.h"
#include "tests/support/game_fixture.h"
#include "tests/support/recorded_games.h"
#include "tests/support/replay_script.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vorna::testing {
namespace {

using std::chrono::milliseconds;

// The devices a replay plays on, for tests: the frames and tones noted, a virtual clock, and
// the player's keys from `onWait`, asked each time the replay waits for one with the screen as
// it shows then. Without a key the clock moves on by the wait.
class Watching final : public Display, public Keyboard, public Speaker, public Clock {
public:
    struct Done {};

    std::function<std::optional<KeyEvent>(const Screen&)> onWait;
    Screen frame{};
    std::vector<int> tones;

    Devices devices() { return {*this, *this, *this, *this}; }

    void present(const Screen& screen, const CursorState&) override { frame = screen; }
    std::optional<KeyEvent> nextKey(milliseconds timeout) override {
        if (timeout > milliseconds::zero()) {
            if (const std::optional<KeyEvent> key = onWait(frame)) {
                return key;
            }
            if (timeout == noTimeLimit) {
                throw Done{};
            }
            now_ += timeout;
        }
        return std::nullopt;
    }
    void dropTypedAhead() override {}
    void startTone(int frequencyHz, std::chrono::microseconds) override {
        tones.push_back(frequencyHz);
    }
    void silence() override {}
    void beep() override {}
    std::optional<std::chrono::microseconds> settle() override { return std::nullopt; }
    TimeOfDay timeOfDay() override { return {}; }
    std::chrono::microseconds now() override { return now_; }
    void sleepFor(std::chrono::microseconds duration) override { now_ += duration; }

private:
    std::chrono::microseconds now_{0};
};

struct Case {
    std::string name;
    Recording recording;
};

// Every recording of the tests, each with its folder as it was recorded in.
class RecordedGames : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::string> names = replayNames();
        names.push_back("ten_sites");
        for (const std::string& name : names) {
            cases.push_back({name, testRecording(name, folders.emplace_back().path())});
        }
    }
    std::deque<TemporaryFolder> folders;
    std::vector<Case> cases;
};

// Paused at once, then stepped on key after key: after each step the screen is the scripted
// game's after as many keys, with the line saying where the replay stands; stepping back from
// the end and going to the end show the same screens again.
TEST_F(RecordedGames, StepToTheScriptedGamesScreensOneKeyAfterAnother) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const Recording& recording = cases[i].recording;
        const std::vector<Screen> expected = screensAtEachKey(folders[i].path(), recording);
        const std::size_t playable = recording.playableKeys();
        ASSERT_EQ(expected.size(), playable + 1);

        // The keys: Space, then Right to the end, Left back to a key 3 before it, Home, End
        // and Esc; where each leaves the replay.
        std::vector<std::pair<KeyEvent, std::size_t>> steps = {{KeyEvent::character(' '), 0}};
        for (std::size_t key = 1; key <= playable; ++key) {
            steps.push_back({KeyEvent::extended(ScanCode::right), key});
        }
        for (std::size_t back = 1; back <= std::min<std::size_t>(3, playable); ++back) {
            steps.push_back({KeyEvent::extended(ScanCode::left), playable - back});
        }
        steps.push_back({KeyEvent::extended(ScanCode::home), 0});
        steps.push_back({KeyEvent::extended(ScanCode::end), playable});

        Watching watching;
        std::size_t next = 0;
        std::size_t checked = 0;
        watching.onWait = [&](const Screen& shown) -> std::optional<KeyEvent> {
            if (next > 0) {
                const std::size_t keys = steps[next - 1].second;
                EXPECT_EQ(screenDifference(
                              shown, shownByReplay(expected[keys], pausedAt(recording, keys))),
                          "")
                    << "after " << keyName(steps[next - 1].first) << " to key " << keys;
                ++checked;
            }
            if (next == steps.size()) {
                return KeyEvent::control(ControlCode::escape);
            }
            return steps[next++].first;
        };
        ReplayPlayer player(recording, folders[i].path(), watching.devices());
        player.run();
        EXPECT_EQ(checked, steps.size());
    }
}

// The same screens on the replay's own run without drawing, to each key.
TEST_F(RecordedGames, RunWithoutDrawingToTheScriptedGamesScreens) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const std::vector<Screen> expected =
            screensAtEachKey(folders[i].path(), cases[i].recording);
        for (std::size_t keys = 0; keys < expected.size(); keys += 1 + expected.size() / 16) {
            EXPECT_EQ(
                screenDifference(replayScreenAfter(cases[i].recording, folders[i].path(), keys),
                                 expected[keys]),
                "")
                << keys << " keys";
        }
        EXPECT_EQ(screenDifference(
                      replayScreenAfter(cases[i].recording, folders[i].path(), expected.size()),
                      expected.back()),
                  "");
    }
}

class ReplayControls : public ::testing::Test {
protected:
    void SetUp() override { recording = testRecording("ten_sites", folder.path()); }

    // Plays with the player's keys: each one given once the replay waits, after `check` has
    // seen the screen; Esc after the last.
    void play(const std::vector<KeyEvent>& keys,
              const std::function<void(std::size_t, const Screen&)>& check = {}) {
        std::size_t next = 0;
        watching.onWait = [&](const Screen& shown) -> std::optional<KeyEvent> {
            if (check) {
                check(next, shown);
            }
            if (next == keys.size()) {
                return KeyEvent::control(ControlCode::escape);
            }
            return keys[next++];
        };
        player.emplace(recording, folder.path(), watching.devices());
        player->run();
    }

    TemporaryFolder folder;
    Recording recording;
    Watching watching;
    std::optional<ReplayPlayer> player;
};

TEST_F(ReplayControls, PlaysAtItsPaceWithItsTonesAndStopsBeforeTheKeyThatEndedIt) {
    watching.onWait = [](const Screen&) -> std::optional<KeyEvent> { return std::nullopt; };
    player.emplace(recording, folder.path(), watching.devices());
    EXPECT_THROW(player->run(), Watching::Done);
    EXPECT_EQ(player->standing().played, recording.playableKeys());
    EXPECT_GT(std::count(watching.tones.begin(), watching.tones.end(), 880), 9);
    EXPECT_EQ(screenText(watching.frame, 6, 30, 17), " CONGRATULATIONS!");
    EXPECT_GE(watching.now(), std::chrono::microseconds(player->standing().length));
}

TEST_F(ReplayControls, GoesBackWithoutASoundAndSteppingOnPlaysTheKeysTone) {
    // To the end and back before the last probe, which finds the last treasure: nothing
    // sounds on the way; the step on plays the find's tone.
    const KeyEvent left = KeyEvent::extended(ScanCode::left);
    ASSERT_EQ(recording.keys[recording.playableKeys() - 3].key, KeyEvent::character('p'));
    const std::vector<KeyEvent> keys = {
        KeyEvent::character(' '),           KeyEvent::extended(ScanCode::end), left, left, left,
        KeyEvent::extended(ScanCode::right)};
    std::vector<int> tonesSoFar;
    play(keys, [&](std::size_t next, const Screen&) {
        if (next == keys.size() - 1) {
            tonesSoFar = watching.tones;
        }
    });
    EXPECT_TRUE(tonesSoFar.empty());
    EXPECT_EQ(watching.tones, std::vector<int>{880});
    EXPECT_EQ(screenText(watching.frame, 4, 13, 56),
              "            CONGRATULATIONS - YOU HAVE FOUND            ");
}

TEST_F(ReplayControls, SpeedPauseAndTheLineThatSaysSo) {
    const KeyEvent up = KeyEvent::extended(ScanCode::up);
    const KeyEvent down = KeyEvent::extended(ScanCode::down);
    std::vector<std::string> lines;
    play({KeyEvent::character(' '), up, up, up, up, up, up, up, down, down, down, down, down, down,
          down, down, down, KeyEvent::character(' ')},
         [&](std::size_t, const Screen& shown) { lines.push_back(screenText(shown, 25, 1, 80)); });
    const auto standingIn = [&](std::size_t wait) {
        const std::string& line = lines.at(wait);
        return line.substr(0, line.find("   "));
    };
    EXPECT_EQ(standingIn(1), " Replay 0/588  0:00/0:23  x1  paused");
    EXPECT_EQ(standingIn(7), " Replay 0/588  0:00/0:23  x32  paused");
    EXPECT_EQ(standingIn(8), " Replay 0/588  0:00/0:23  x32  paused");
    EXPECT_EQ(standingIn(17), " Replay 0/588  0:00/0:23  x1/4  paused");
    EXPECT_EQ(lines.at(1).substr(53), "Space \x1b\x1a \x18\x19 Home End B Esc ");
}

// B shows the buried plan where the ground is still undug and the treasure's square, and hides
// them again; the game's own screen is left as it was.
TEST_F(ReplayControls, ShowsWhatLiesBeneathTheSite) {
    // The first expedition's command loop, just started.
    const auto loop = std::find_if(recording.keys.begin(), recording.keys.end(),
                                   [](const RecordedKey& key) { return key.key.code == '1'; });
    const std::size_t into = static_cast<std::size_t>(loop - recording.keys.begin()) + 3;
    std::vector<KeyEvent> keys = {KeyEvent::character(' ')};
    keys.insert(keys.end(), into, KeyEvent::extended(ScanCode::right));
    keys.push_back(KeyEvent::character('b'));
    keys.push_back(KeyEvent::character('B'));
    std::vector<Screen> shown;
    play(keys, [&](std::size_t, const Screen& screen) { shown.push_back(screen); });
    const Screen& plain = shown.at(into + 1);
    const Screen& beneath = shown.at(into + 2);
    EXPECT_EQ(shown.at(into + 3), plain);
    int planCells = 0;
    int treasureCells = 0;
    for (int row = siteWindowTop; row <= siteWindowBottom; ++row) {
        for (int column = siteWindowLeft; column < siteWindowLeft + siteWindowColumns; ++column) {
            const Cell was = plain[row - 1][column - 1];
            const Cell is = beneath[row - 1][column - 1];
            if (is == was) {
                continue;
            }
            EXPECT_EQ(was.character, static_cast<std::uint8_t>(unexcavatedGround));
            treasureCells += is == Cell{'X', 0x4E} ? 1 : 0;
            planCells += is.attribute == 0x6E ? 1 : 0;
        }
    }
    EXPECT_GT(planCells, 20);
    EXPECT_LE(treasureCells, 1);
    EXPECT_NE(screenText(beneath, 25, 1, 80).find("beneath"), std::string::npos);
    for (int row = 1; row < screenRows; ++row) {
        if (row < siteWindowTop || row > siteWindowBottom) {
            EXPECT_EQ(screenText(beneath, row, 1, 80), screenText(plain, row, 1, 80)) << row;
        }
    }
}

TEST_F(ReplayControls, SaysWhenTheGameComesOutOtherwiseThanRecorded) {
    recording.wealth = *recording.wealth + 1;
    play({KeyEvent::extended(ScanCode::end)});
    EXPECT_NE(screenText(watching.frame, 25, 1, 80).find("NOT AS RECORDED"), std::string::npos);
}

} // namespace
} // namespace vorna::testing
