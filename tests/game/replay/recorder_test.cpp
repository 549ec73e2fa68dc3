#include "game/replay/game_files.h"
#include "game/replay/recorder.h"
#include "game/replay/replay_player.h"
#include "tests/support/game_fixture.h"
#include "tests/support/recorded_games.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace vorna::testing {
namespace {

using std::chrono::milliseconds;

class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixture.device.setTimeOfDay({1, 2, 3, 45});
        watchGame(fixture.game, recorder);
    }

    // The recording of the run so far, the run having ended with `status` or been cut short.
    Recording recording(std::optional<int> status) const {
        const std::optional<Recording> made = recorder.recording(fixture.game, status);
        EXPECT_TRUE(made.has_value());
        return made.value_or(Recording{});
    }

    // The screen the recording's game shows at its end, replayed in a folder of its own with
    // the fixture's site files and template.
    Screen replayedEnd(const Recording& made) const {
        TemporaryFolder replayFolder;
        GameFiles::readFrom(fixture.folder.path()).writeTo(replayFolder.path());
        return replayScreenAfter(made, replayFolder.path(), made.playableKeys());
    }

    GameFixture fixture{25000};
    Recorder recorder{fixture.device, fixture.folder.path(), "9.9"};
};

TEST_F(RecorderTest, NotesTheSeedTheFilesEachKeyWithItsTimeAndTheTally) {
    fixture.device.answer(" ");
    // Two refused moves: the second waits for the first one's tone, so the key after it comes
    // that much later.
    fixture.device.answer(ScanCode::up);
    fixture.device.answer(ScanCode::up);
    fixture.device.answer("s");
    fixture.device.answer(KeyEvent::control(ControlCode::escape));
    fixture.device.answer("k");
    ASSERT_EQ(fixture.run(), endedWith(0));

    const Recording made = recording(0);
    EXPECT_EQ(made.program, "9.9");
    EXPECT_EQ(made.seed, (TimeOfDay{1, 2, 3, 45}));
    EXPECT_EQ(made.files, GameFiles::readFrom(fixture.folder.path()).digest());
    EXPECT_EQ(made.bestGameFile, FileState::readableWith("25000\r\n"));
    EXPECT_EQ(made.wealth, fixture.game.state.wealth);
    EXPECT_TRUE(made.endedByLastKey);
    std::vector<KeyEvent> keys;
    for (const RecordedKey& key : made.keys) {
        keys.push_back(key.key);
    }
    EXPECT_EQ(keys, (std::vector<KeyEvent>{
                        KeyEvent::character(' '), KeyEvent::extended(ScanCode::up),
                        KeyEvent::extended(ScanCode::up), KeyEvent::character('s'),
                        KeyEvent::control(ControlCode::escape), KeyEvent::character('k')}));
    EXPECT_EQ(made.keys[2].sincePrevious, milliseconds{0});
    EXPECT_EQ(made.keys[3].sincePrevious, milliseconds{113});
}

// Keys typed faster than the game takes them: those the type-ahead queue had no room for never
// reached the game, so the recording holds only the ones it got, and they play the same game.
TEST_F(RecorderTest, HoldsOnlyTheKeysOfABurstThatTheGameGot) {
    fixture.useShippedData();
    fixture.device.type(" ");
    for (int i = 0; i < 30; ++i) {
        fixture.device.press(ScanCode::up);
        fixture.device.press(ScanCode::right);
        fixture.device.type("t");
    }
    ASSERT_EQ(fixture.run().where, RunStop::Where::waitingInPhase);
    const Recording made = recording(std::nullopt);
    EXPECT_LT(made.keys.size(), 91U);
    EXPECT_FALSE(made.endedByLastKey);
    EXPECT_EQ(made.playableKeys(), made.keys.size());
    EXPECT_EQ(replayedEnd(made), fixture.device.lastFrame());
}

// Keys typed before the fatal report are dropped by it; the recording has the one that ended
// the report, and a replay stops before it, on the report.
TEST_F(RecorderTest, LeavesOutTheKeysTheReportDrops) {
    std::filesystem::remove(fixture.folder.path() / "VORNA.S1");
    fixture.device.typeAhead("xyz");
    fixture.device.answer("q");
    ASSERT_EQ(fixture.run(), endedWith(1));
    const Recording made = recording(1);
    ASSERT_EQ(made.keys.size(), 1U);
    EXPECT_EQ(made.keys[0].key, KeyEvent::character('q'));
    EXPECT_TRUE(made.endedByLastKey);
    EXPECT_FALSE(made.bestGameFile.has_value());
    EXPECT_FALSE(made.wealth.has_value());
    EXPECT_EQ(replayedEnd(made), fixture.device.lastFrame());
}

// What the tally found in place of a best-game file shows again in the replay: the report for
// a missing one, and for one that cannot be read.
TEST_F(RecorderTest, KeepsTheBestGameFileAsTheTallyFoundIt) {
    for (const bool folderInItsPlace : {false, true}) {
        SCOPED_TRACE(folderInItsPlace ? "a folder" : "no file");
        GameFixture game;
        game.device.setTimeOfDay({1, 2, 3, 45});
        Recorder watching(game.device, game.folder.path(), "9.9");
        watchGame(game.game, watching);
        std::filesystem::remove(game.folder.path() / "VORNA.TOP");
        if (folderInItsPlace) {
            std::filesystem::create_directory(game.folder.path() / "VORNA.TOP");
        }
        game.device.answer(" ");
        game.device.answer(KeyEvent::control(ControlCode::escape));
        game.device.answer("k");
        ASSERT_EQ(game.run(), endedWith(1));
        const Recording made = *watching.recording(game.game, 1);
        EXPECT_EQ(made.bestGameFile->kind,
                  folderInItsPlace ? FileState::Kind::unreadable : FileState::Kind::missing);
        EXPECT_FALSE(made.wealth.has_value());
        TemporaryFolder replayFolder;
        GameFiles::readFrom(game.folder.path()).writeTo(replayFolder.path());
        EXPECT_EQ(replayScreenAfter(made, replayFolder.path(), made.playableKeys()),
                  game.device.lastFrame());
    }
}

// Another game ending stores a better best game once this one's tally has begun, before the
// tally has its turn: the recording holds the best game the tally read, so that its replay
// ends on the same closing screen.
TEST_F(RecorderTest, NotesTheBestGameThatTheTallyRead) {
    class BestStoredMeanwhile final : public GameObserver {
    public:
        explicit BestStoredMeanwhile(std::filesystem::path best) : best_(std::move(best)) {}
        void phaseBegins(const Game&, Phase phase) override {
            if (phase == Phase::showFinalTally) {
                putFileState(best_, FileState::readableWith("31000\r\n"));
            }
        }

    private:
        std::filesystem::path best_;
    };
    BestStoredMeanwhile otherGame(fixture.folder.path() / "VORNA.TOP");
    GameObservers observers;
    observers.add(recorder);
    observers.add(otherGame);
    watchGame(fixture.game, observers);
    fixture.device.answer(" ");
    fixture.device.answer(KeyEvent::control(ControlCode::escape));
    ASSERT_EQ(fixture.run().where, RunStop::Where::waitingInPhase);
    ASSERT_NE(screenText(fixture.device.lastFrame(), 10, 1, 80).find("31,000"), std::string::npos);
    const Recording made = recording(std::nullopt);
    EXPECT_EQ(made.bestGameFile, FileState::readableWith("31000\r\n"));
    EXPECT_EQ(replayedEnd(made), fixture.device.lastFrame());
}

TEST_F(RecorderTest, HasNothingBeforeTheSeed) {
    EXPECT_FALSE(recorder.recording(fixture.game, std::nullopt).has_value());
}

} // namespace
} // namespace vorna::testing
