/*
 * Plays scripted games with a recording observer attached and compares what it heard with the
 * script and with the device's own record. SetUp attaches the observer before a game starts, so
 * the seed and the first phase are caught too.
 */
#include "game/flow/game_observer.h"
#include "tests/support/game_fixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

namespace vorna::testing {
namespace {

// Notes all it is told.
class Notes final : public GameObserver {
public:
    std::vector<KeyEvent> keys;
    std::vector<double> seeds;
    std::vector<Screen> frames;
    std::vector<int> toneFrequencies;
    std::vector<Phase> phases;

    void keyTaken(const KeyEvent& key) override { keys.push_back(key); }
    void seedTaken(double seed) override { seeds.push_back(seed); }
    void framePresented(const Screen& screen, const CursorState&) override {
        frames.push_back(screen);
    }
    void toneStarted(int frequencyHz, std::chrono::microseconds) override {
        toneFrequencies.push_back(frequencyHz);
    }
    void phaseBegins(const Game&, Phase phase) override { phases.push_back(phase); }
};

class Observer : public ::testing::Test {
protected:
    void SetUp() override {
        watchGame(fixture.game, notes);
        fixture.device.setTimeOfDay({1, 2, 3, 45});
    }
    GameFixture fixture;
    Notes notes;
};

TEST_F(Observer, IsToldTheSeedEachPhaseEveryKeyTakenAndEveryFrame) {
    fixture.device.answer(" ");
    fixture.device.answer("s");
    fixture.device.answer(KeyEvent::control(ControlCode::escape));
    fixture.device.answer("k");
    ASSERT_EQ(fixture.run(), endedWith(0));

    // 1:02:03.45 is 3600 + 120 + 3 + 0.45 = 3723.45 seconds. The seed is that value rounded to
    // single precision, so the plain double would not compare equal.
    EXPECT_EQ(notes.seeds, std::vector<double>{static_cast<float>(3723.45)});
    // Space leaves the briefing and Esc leads to the tally; the s between them is taken but begins
    // no phase.
    EXPECT_EQ(notes.phases, (std::vector<Phase>{Phase::startProgram, Phase::startNewGame,
                                                Phase::beginExpedition, Phase::drawExpeditionScreen,
                                                Phase::runCommandLoop, Phase::showFinalTally}));
    EXPECT_EQ(notes.keys, (std::vector<KeyEvent>{KeyEvent::character(' '), KeyEvent::character('s'),
                                                 KeyEvent::control(ControlCode::escape),
                                                 KeyEvent::character('k')}));
    ASSERT_EQ(notes.frames.size(), static_cast<std::size_t>(fixture.device.frames()));
    EXPECT_EQ(notes.frames.back(), fixture.device.lastFrame());
    EXPECT_EQ(notes.toneFrequencies.size(), fixture.device.tones().size());
}

TEST_F(Observer, HearsOnlyTheKeysTheGameGot) {
    fixture.startAtCommandLoop();
    // Keys taken on the way to the command loop would upset the count. The device's tones are not
    // cleared, so the equality below needs a start without tones.
    notes.keys.clear();
    // Thirty refused moves at once: those the type-ahead queue has no room for while the game
    // waits for a tone never reach the game, and each key the game got is refused with a tone.
    for (int i = 0; i < 30; ++i) {
        fixture.device.press(ScanCode::up);
    }
    fixture.runScripted(Phase::runCommandLoop);
    EXPECT_LT(notes.keys.size(), 30U);
    EXPECT_EQ(notes.keys.size(), fixture.device.tones().size());
}

// The report of the missing site file drops the typed-ahead xyz and takes q as its answer. It
// begins no phase of its own, so beginExpedition stays the last one noted.
TEST_F(Observer, KeysTheReportDropsAreNotTaken) {
    std::filesystem::remove(fixture.folder.path() / "VORNA.S1");
    fixture.device.typeAhead("xyz");
    fixture.device.answer("q");
    ASSERT_EQ(fixture.run(), endedWith(1));
    EXPECT_EQ(notes.keys, std::vector<KeyEvent>{KeyEvent::character('q')});
    EXPECT_EQ(notes.phases.back(), Phase::beginExpedition);
}

} // namespace
} // namespace vorna::testing
