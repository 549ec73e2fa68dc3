#include "tests/e2e/game_session.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

// Recorded games played back under the frozen clock. A recording, replays/NAME.replay, holds
// one step a line ('#' starts a comment):
//   top TEXT          the best-game file before the game (a CR LF is added)
//   wait TEXT         wait until TEXT shows
//   keys K1 K2*N      keys by tmux names, K2 pressed N times
//   type TEXT         typed as it stands
//   screen POINT      the pane as text equals replays/NAME/POINT.screen
//   exit STATUS       the game ends with STATUS
// After the game the best-game file equals replays/NAME/VORNA.TOP. With VORNA_RECORD=1 the
// screens and the best-game file are written instead of compared.

namespace vorna::e2e {
namespace {

const std::filesystem::path replayFolder =
    std::filesystem::path(VORNA_E2E_SOURCE_DIR) / "tests" / "e2e" / "replays";

// A screen the game has stopped drawing: the same text over this long.
constexpr auto settledFor = 500ms;

bool recording() {
    const char* record = std::getenv("VORNA_RECORD");
    return record != nullptr && std::string_view(record) == "1";
}

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::vector<std::string> replayNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(replayFolder)) {
        if (entry.path().extension() == ".replay") {
            names.push_back(entry.path().stem().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> expandKeys(const std::string& words) {
    std::vector<std::string> keys;
    std::istringstream in(words);
    std::string word;
    while (in >> word) {
        const std::size_t star = word.rfind('*');
        if (star == std::string::npos || star == 0 || star + 1 == word.size()) {
            keys.push_back(word);
            continue;
        }
        keys.insert(keys.end(), std::stoul(word.substr(star + 1)), word.substr(0, star));
    }
    return keys;
}

class Replay : public GameSessionTest, public ::testing::WithParamInterface<std::string> {
protected:
    void checkScreen(const std::string& point) {
        const auto path = replayFolder / GetParam() / (point + ".screen");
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
        const std::string expected = readText(path);
        ASSERT_FALSE(expected.empty()) << path << " is missing: record it with VORNA_RECORD=1";
        game_->pane().waitUntil([&] { return screen() == expected; }, screenTimeout);
        EXPECT_EQ(screen(), expected) << "screen " << point;
    }
};

TEST_P(Replay, PlaysBackToTheRecordedScreensAndBestGame) {
    std::istringstream script(readText(replayFolder / (GetParam() + ".replay")));
    std::string line;
    int lineNumber = 0;
    while (std::getline(script, line)) {
        ++lineNumber;
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const std::size_t blank = line.find(' ');
        const std::string step = line.substr(0, blank);
        const std::string argument = blank == std::string::npos ? "" : line.substr(blank + 1);
        SCOPED_TRACE(GetParam() + ".replay line " + std::to_string(lineNumber) + ": " + line);
        if (step == "top") {
            folder_.writeFile("VORNA.TOP", argument + "\r\n");
            continue;
        }
        if (!game_) {
            start();
        }
        if (step == "wait") {
            ASSERT_TRUE(game_->waitFor(argument)) << screen();
        } else if (step == "keys") {
            game_->keys(expandKeys(argument));
        } else if (step == "type") {
            game_->type(argument);
        } else if (step == "screen") {
            checkScreen(argument);
        } else if (step == "exit") {
            ASSERT_EQ(game_->waitForExit(), std::stoi(argument)) << screen();
        } else {
            FAIL() << "unknown step " << step;
        }
    }
    const auto bestPath = replayFolder / GetParam() / "VORNA.TOP";
    if (recording()) {
        writeText(bestPath, folder_.readFile("VORNA.TOP"));
    } else {
        EXPECT_EQ(folder_.readFile("VORNA.TOP"), readText(bestPath));
    }
}

INSTANTIATE_TEST_SUITE_P(Recordings, Replay, ::testing::ValuesIn(replayNames()),
                         [](const auto& info) { return info.param; });

} // namespace
} // namespace vorna::e2e
