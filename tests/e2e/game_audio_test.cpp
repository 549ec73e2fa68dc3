/*
 * Follows the game's process from outside, by its mapped files and its threads, before, during and
 * after a single refused move.
 */
#include "tests/e2e/game_session.h"
#include "tests/support/process_probe.h"

#include <gtest/gtest.h>

namespace vorna::e2e {
namespace {

using GameAudio = GameSessionTest;
using vorna::testing::mapsFile;
using vorna::testing::threadsOf;

TEST_F(GameAudio, SdlIsLoadedAtTheFirstToneAndNothingOfItRunsOnceTheToneHasPlayedOut) {
    startAtBriefing();
    startExpedition();
    const pid_t pid = game_->gamePid();
    EXPECT_FALSE(mapsFile(pid, "libSDL2")) << "SDL is loaded only when a tone needs it";
    // Taken before the key, so that a leftover thread not counted under sdl still shows in the
    // final comparison.
    const int threadsBefore = threadsOf(pid).all;

    // A step off the top edge is refused with a tone.
    game_->keys({"Up"});
    // Must stop the test on failure: if no SDL thread was ever seen, the later wait for zero would
    // hold at once and prove nothing.
    ASSERT_TRUE(game_->pane().waitUntil([&] { return threadsOf(pid).sdl > 0; }, screenTimeout))
        << "the tone opens SDL's audio";
    EXPECT_TRUE(mapsFile(pid, "libSDL2"));
    EXPECT_TRUE(game_->pane().waitUntil([&] { return threadsOf(pid).sdl == 0; }, screenTimeout))
        << "the audio is closed once the tone has played out";
    EXPECT_EQ(threadsOf(pid).all, threadsBefore);
    quitFromTheCommandLoop();
}

} // namespace
} // namespace vorna::e2e
