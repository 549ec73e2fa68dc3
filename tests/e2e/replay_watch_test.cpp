#include "game/replay/recording.h"
#include "tests/e2e/ending_signals.h"
#include "tests/e2e/game_session.h"
#include "tests/e2e/window_game.h"
#include "tests/support/recorded_games.h"
#include "tests/support/replay_script.h"

#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Every recording of the tests watched with --replay as a player watches one, in a terminal
// (tmux's pseudo-terminal) and in a window (on Xvfb): paused at once, back to the start, then
// stepped on key by key to the end, one key back and to the end again; each screen the scripted
// game's after as many keys, with the replay's line on row 25; Esc ends the program with status
// 0 and nothing written in the game folder. The replay fixes the seed itself, so no frozen
// clock is needed.

namespace vorna::e2e {
namespace {

// The names of the recordings: the scripts' and the long one.
std::vector<std::string> recordingNames() {
    std::vector<std::string> names = testing::replayNames();
    names.push_back("ten_sites");
    return names;
}

// A recording of the tests in `folder`, set up as it was recorded, with the screens of its
// scripted game at each key and the file to watch beside the folder.
struct Watched {
    Watched(const std::string& name, const GameFolder& folder) {
        recording = testing::testRecording(name, folder.game());
        screens = testing::screensAtEachKey(folder.game(), recording);
        file = folder.root() / "watched.vorna";
        folder.writeFile("../watched.vorna", formatRecording(recording));
        best = folder.readFile("VORNA.TOP");
    }

    // The screen the replay shows paused at `keys` keys.
    Screen shownAt(std::size_t keys) const {
        return testing::shownByReplay(screens.at(keys), testing::pausedAt(recording, keys));
    }

    // The keys a player presses (by their xdotool names) and where each leaves the replay:
    // Space pauses wherever it has got to, Home goes to the start, then Right to the end, Left
    // one back and End to the end again.
    std::vector<std::pair<std::string, std::size_t>> steps() const {
        const std::size_t playable = recording.playableKeys();
        std::vector<std::pair<std::string, std::size_t>> steps = {{"Home", 0}};
        for (std::size_t keys = 1; keys <= playable; ++keys) {
            steps.emplace_back("Right", keys);
        }
        if (playable > 0) {
            steps.emplace_back("Left", playable - 1);
            steps.emplace_back("End", playable);
        }
        return steps;
    }

    Recording recording;
    std::vector<Screen> screens;
    std::filesystem::path file;
    std::string best;
};

void expectNothingWritten(const Watched& watched, const GameFolder& folder) {
    EXPECT_FALSE(std::filesystem::exists(folder.game() / "recordings"));
    EXPECT_EQ(folder.readFile("VORNA.TOP"), watched.best);
}

// The screen as the terminal shows it: the glyphs of each row without its trailing blanks.
std::string terminalText(const Screen& screen) {
    std::string text;
    for (int row = 1; row <= screenRows; ++row) {
        std::string line = glyphs(testing::screenText(screen, row, 1, screenColumns));
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + "\n";
    }
    return text;
}

bool pausedOrAtTheEnd(const std::string& line) {
    return line.find("paused") != std::string::npos || line.find("end") != std::string::npos;
}

class TerminalReplay : public GameSessionTest, public ::testing::WithParamInterface<std::string> {
protected:
    TerminalReplay() : GameSessionTest(false) {}
};

TEST_P(TerminalReplay, StepsThroughTheScriptedGamesScreens) {
    const Watched watched(GetParam(), folder_);
    ASSERT_EQ(watched.screens.size(), watched.recording.playableKeys() + 1);
    start({.fixedSeed = false, .arguments = {"--replay=" + watched.file.string()}});
    game_->keys({"Space"});
    ASSERT_TRUE(game_->pane().waitUntil([&] { return pausedOrAtTheEnd(game_->text(25, 1, 80)); },
                                        screenTimeout))
        << screen();
    for (const auto& [key, keys] : watched.steps()) {
        game_->keys({key});
        const std::string expected = terminalText(watched.shownAt(keys));
        game_->pane().waitUntil([&] { return screen() == expected; }, screenTimeout);
        ASSERT_EQ(screen(), expected) << "after " << key << " to key " << keys;
    }
    game_->keys({"Escape"});
    EXPECT_EQ(game_->waitForExit(), 0) << screen();
    EXPECT_EQ(game_->errorOutput(), "");
    expectNothingWritten(watched, folder_);
}

INSTANTIATE_TEST_SUITE_P(Recordings, TerminalReplay, ::testing::ValuesIn(recordingNames()),
                         [](const auto& info) { return info.param; });

// A replay ended by a signal takes the folder its game played in along: nothing stays where
// replays play (XDG_RUNTIME_DIR).
class ReplayEndedBySignal : public GameSessionTest, public ::testing::WithParamInterface<int> {
protected:
    ReplayEndedBySignal() : GameSessionTest(false) {}
};

TEST_P(ReplayEndedBySignal, LeavesNoFolderBehind) {
    const Watched watched("site1_dig_find", folder_);
    const std::filesystem::path runtime = folder_.root() / "runtime";
    std::filesystem::create_directory(runtime);
    start({.fixedSeed = false,
           .arguments = {"--replay=" + watched.file.string()},
           .environment = {"XDG_RUNTIME_DIR=" + runtime.string()}});
    ASSERT_TRUE(game_->pane().waitUntil(
        [&] { return game_->text(25, 1, 80).find("Replay") != std::string::npos; }, screenTimeout))
        << screen();
    const auto entries = [&] {
        return std::distance(std::filesystem::directory_iterator(runtime),
                             std::filesystem::directory_iterator());
    };
    ASSERT_EQ(entries(), 1) << "the replay plays elsewhere";
    ASSERT_EQ(::kill(game_->gamePid(), GetParam()), 0);
    ASSERT_TRUE(game_->pane().waitUntil([this] { return game_->exited(); }, screenTimeout));
    EXPECT_EQ(game_->exitSignal(), GetParam());
    EXPECT_EQ(entries(), 0);
    expectNothingWritten(watched, folder_);
}

INSTANTIATE_TEST_SUITE_P(Signals, ReplayEndedBySignal, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const auto& info) { return signalName(info.param); });

// A game from a recording's seed digs the recorded sites, under the real time of day; it is
// recorded itself, in the recordings folder and with --record, under that seed.
class SeededGame : public GameSessionTest {
protected:
    SeededGame() : GameSessionTest(false) {}
};

TEST_F(SeededGame, PlaysTheSitesOfTheSeedAndIsRecorded) {
    const auto file = folder_.root() / "mine.vorna";
    const std::vector<KeyEvent> keys = {KeyEvent::character(' '), KeyEvent::character('s')};
    const std::vector<Screen> screens =
        testing::screensAtEachKey(folder_.game(), testing::noon, keys);
    startAtBriefing(
        {.fixedSeed = false, .arguments = {"--seed=43200", "--record=" + file.string()}});
    game_->keys({"Space", "s"});
    const std::string expected = terminalText(screens.at(2));
    game_->pane().waitUntil([&] { return screen() == expected; }, screenTimeout);
    ASSERT_EQ(screen(), expected);
    quitFromTheCommandLoop();
    const Recording recording = parseRecording(testing::readWholeFile(file));
    EXPECT_EQ(recording.seed, testing::noon);
    ASSERT_EQ(recording.keys.size(), 4U);
    EXPECT_EQ(recording.keys[1].key, KeyEvent::character('s'));
    EXPECT_TRUE(recording.endedByLastKey);
    std::vector<std::string> kept;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.game() / "recordings")) {
        kept.push_back(entry.path().filename().string());
        EXPECT_EQ(testing::readWholeFile(entry.path()), testing::readWholeFile(file));
    }
    EXPECT_EQ(kept.size(), 2U) << "the run and the best one";
}

class WindowReplayWatch : public ::testing::TestWithParam<std::string> {};

// A look at the window's picture takes about a tenth of a second, so the long recording's is
// looked at every fifth key (and at each jump) while every key is stepped; the terminal, the page
// and the node suites see all of its screens.
constexpr std::size_t longRecordingStride = 5;

TEST_P(WindowReplayWatch, StepsThroughTheScriptedGamesScreensDotByDot) {
    if (const auto why = XServer::unavailable()) {
        GTEST_SKIP() << *why;
    }
    GameFolder folder;
    const Watched watched(GetParam(), folder);
    XServer server;
    WindowGameRun game(server, VORNA_GAME_BINARY, folder.game(), WindowGameRun::TimeOfDay::real,
                       {"--replay=" + watched.file.string()});
    ASSERT_TRUE(game.waitForWindow(screenTimeout)) << game.process().finish(0ms).errors;
    game.pressKeys({"space"});
    const std::size_t stride = GetParam() == "ten_sites" ? longRecordingStride : 1;
    for (const auto& [key, keys] : watched.steps()) {
        game.pressKeys({key});
        if (key == "Right" && keys % stride != 0) {
            continue;
        }
        ASSERT_EQ(game.waitForScreen(watched.shownAt(keys), screenTimeout),
                  testing::PictureMismatch{})
            << "after " << key << " to key " << keys;
    }
    game.pressKeys({"Escape"});
    const UnattendedResult result = game.process().finish(screenTimeout);
    EXPECT_EQ(result.status, 0) << result.errors;
    expectNothingWritten(watched, folder);
}

INSTANTIATE_TEST_SUITE_P(Recordings, WindowReplayWatch, ::testing::ValuesIn(recordingNames()),
                         [](const auto& info) { return info.param; });

} // namespace
} // namespace vorna::e2e
