#include "console/pc_keys.h"
#include "tests/e2e/game_session.h"
#include "tests/e2e/window_game.h"
#include "tests/support/replay_script.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <thread>
#include <vector>

// The recorded games played back in a window: at each of their waits and screens the window
// shows, dot by dot in the VGA colours, the screen that the scripted device shows after the
// same keys; the game ends as recorded, with the recorded best-game file.

namespace vorna::e2e {
namespace {

using testing::readReplay;
using testing::replayFolder;
using testing::replayNames;
using testing::ReplayStep;

using testing::PictureMismatch;

class WindowReplay : public ::testing::TestWithParam<std::string> {};

TEST_P(WindowReplay, ShowsTheScriptedGamesScreensDotByDot) {
    if (const auto why = WindowGameRun::unavailable()) {
        GTEST_SKIP() << *why;
    }
    const std::vector<ReplayStep> steps = readReplay(GetParam());
    GameFolder folder;
    for (const ReplayStep& step : steps) {
        if (step.step == "top") {
            folder.writeFile("VORNA.TOP", step.argument + "\r\n");
        } else if (step.step == "remove") {
            folder.removeFile(step.argument);
        }
    }
    // The screens the scripted game shows at each wait and screen, from the folder as it is
    // before the game.
    std::vector<KeyEvent> keysSoFar;
    std::map<int, Screen> expected;
    for (const ReplayStep& step : steps) {
        for (const KeyEvent& key : testing::keysOfStep(step)) {
            keysSoFar.push_back(key);
        }
        if (step.step == "wait" || step.step == "screen") {
            expected[step.line] = scriptedScreenIn(folder.game(), keysSoFar);
        }
    }

    XServer server;
    WindowGameRun game(server, VORNA_GAME_BINARY, folder.game());
    ASSERT_TRUE(game.waitForWindow(screenTimeout)) << game.process().finish(0ms).errors;
    for (const ReplayStep& step : steps) {
        SCOPED_TRACE(GetParam() + ".replay line " + std::to_string(step.line) + ": " + step.text);
        if (step.step == "keys" || step.step == "type") {
            std::vector<std::string> names;
            for (const KeyEvent& key : testing::keysOfStep(step)) {
                names.push_back(xdotoolName(key));
            }
            game.pressKeys(names);
        } else if (step.step == "wait" || step.step == "screen") {
            ASSERT_EQ(game.waitForScreen(expected.at(step.line), screenTimeout), PictureMismatch{});
        } else if (step.step == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(step.argument)));
        } else if (step.step == "exit") {
            const UnattendedResult result = game.process().finish(screenTimeout);
            EXPECT_EQ(result.status, std::stoi(step.argument)) << result.errors;
        }
    }
    EXPECT_EQ(folder.readFile("VORNA.TOP"),
              testing::readWholeFile(replayFolder() / GetParam() / "VORNA.TOP"));
}

INSTANTIATE_TEST_SUITE_P(Recordings, WindowReplay, ::testing::ValuesIn(replayNames()),
                         [](const auto& info) { return info.param; });

} // namespace
} // namespace vorna::e2e
