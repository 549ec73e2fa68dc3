/*
 * Runs each recorded script as one test: its steps set up files, drive a single game session and
 * check screens in order, and the best-game file is checked last. Files named by "top" and
 * "remove" steps can be put in place before the game exists, because the session starts at the
 * first step of another kind. In recording mode the same steps run, but checkScreen and the end of
 * the test write their results where they would otherwise compare.
 */
#include "tests/e2e/game_session.h"
#include "tests/support/replay_script.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>

// Recorded games (see replay_script.h) played back in a tmux pane under the frozen clock, each
// `screen` the pane as text. With VORNA_RECORD=1 the screens and the best-game file are written
// instead of compared.

namespace vorna::e2e {
namespace {

using testing::expandKeys;
using testing::readReplay;
using testing::replayFolder;
using testing::replayNames;
using testing::ReplayStep;

// A screen the game has stopped drawing: the same text over this long.
constexpr auto settledFor = 500ms;

bool recording() {
    const char* record = std::getenv("VORNA_RECORD");
    return record != nullptr && std::string_view(record) == "1";
}

// Binary mode keeps the "\r\n" of the best-game file as it was read.
void writeText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

class Replay : public GameSessionTest, public ::testing::WithParamInterface<std::string> {
protected:
    // When recording there is nothing to compare with, so the screen is taken once it has stood
    // still: a change 300 ms in restarts the 500 ms, moving the earliest end to 800 ms. If it does
    // not settle, the last text seen is written at screenTimeout.
    void checkScreen(const std::string& point) {
        const auto path = replayFolder() / GetParam() / (point + ".screen");
        if (recording()) {
            std::string last = screen();
            auto since = std::chrono::steady_clock::now();
            game_->pane().waitUntil(
                [&] {
                    const std::string now = screen();
                    if (now != last) {
                        last = now;
                        since = std::chrono::steady_clock::now();
                    }
                    return std::chrono::steady_clock::now() - since >= settledFor;
                },
                screenTimeout);
            writeText(path, last);
            return;
        }
        const std::string expected = testing::readWholeFile(path);
        ASSERT_FALSE(expected.empty()) << path << " is missing: record it with VORNA_RECORD=1";
        // The result of the wait is dropped, because the comparison below reads the screen afresh
        // and, after a timeout, shows both texts. A mismatch there does not stop the script.
        game_->pane().waitUntil([&] { return screen() == expected; }, screenTimeout);
        EXPECT_EQ(screen(), expected) << "screen " << point;
    }
};

TEST_P(Replay, PlaysBackToTheRecordedScreensAndBestGame) {
    for (const ReplayStep& step : readReplay(GetParam())) {
        SCOPED_TRACE(GetParam() + ".replay line " + std::to_string(step.line) + ": " + step.text);
        if (step.step == "top") {
            folder_.writeFile("VORNA.TOP", step.argument + "\r\n");
            continue;
        }
        if (step.step == "remove") {
            folder_.removeFile(step.argument);
            continue;
        }
        if (!game_) {
            start();
        }
        if (step.step == "wait") {
            ASSERT_TRUE(game_->waitFor(step.argument)) << screen();
        } else if (step.step == "keys") {
            game_->keys(expandKeys(step.argument));
        } else if (step.step == "type") {
            game_->type(step.argument);
        } else if (step.step == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(step.argument)));
        } else if (step.step == "screen") {
            checkScreen(step.argument);
        } else if (step.step == "exit") {
            ASSERT_EQ(game_->waitForExit(), std::stoi(step.argument)) << screen();
        } else {
            FAIL() << "unknown step " << step.step;
        }
    }
    const auto bestPath = replayFolder() / GetParam() / "VORNA.TOP";
    if (recording()) {
        writeText(bestPath, folder_.readFile("VORNA.TOP"));
    } else {
        EXPECT_EQ(folder_.readFile("VORNA.TOP"), testing::readWholeFile(bestPath));
    }
}

// The replay's name becomes part of the test's name, so it must be unique and made of letters,
// digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Recordings, Replay, ::testing::ValuesIn(replayNames()),
                         [](const auto& info) { return info.param; });

} // namespace
} // namespace vorna::e2e
