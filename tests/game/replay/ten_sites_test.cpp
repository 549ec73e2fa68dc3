#include "game/replay/game_files.h"
#include "game/replay/recording.h"
#include "tests/support/game_fixture.h"
#include "tests/support/recorded_games.h"
#include "tests/support/replay_script.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

// The long recording kept with the tests, replays/ten_sites.vorna, and the digests of the
// screens its game shows at each key, replays/ten_sites.screens, are what this build of the game
// makes of them: a build whose arithmetic differs (another processor, WebAssembly) plays other
// keys or shows other screens. With VORNA_RECORD=1 both files are written instead.

namespace vorna::testing {
namespace {

bool recording() {
    const char* record = std::getenv("VORNA_RECORD");
    return record != nullptr && std::string_view(record) == "1";
}

// FNV-1a over the characters and attributes of the screen, row by row.
std::string digestOf(const Screen& screen) {
    std::uint64_t value = 0xcbf29ce484222325ULL;
    for (const auto& row : screen) {
        for (const Cell& cell : row) {
            for (const std::uint8_t byte : {cell.character, cell.attribute}) {
                value = (value ^ byte) * 0x100000001b3ULL;
            }
        }
    }
    std::array<char, 17> text{};
    std::snprintf(text.data(), text.size(), "%016llx", static_cast<unsigned long long>(value));
    return text.data();
}

TEST(TenSitesRecording, IsTheGameThatTheAutopilotPlaysWithItsScreens) {
    TemporaryFolder folder;
    const Recording played = tenSitesGame(folder.path());
    std::string digests;
    for (const Screen& screen : screensAtEachKey(folder.path(), played)) {
        digests += digestOf(screen) + "\n";
    }
    const auto recordingPath = replayFolder() / tenSitesRecordingName;
    const auto screensPath = replayFolder() / "ten_sites.screens";
    if (recording()) {
        putFileState(recordingPath, FileState::readableWith(formatRecording(played)));
        putFileState(screensPath, FileState::readableWith(digests));
    }
    EXPECT_EQ(formatRecording(played), readWholeFile(recordingPath));
    EXPECT_EQ(digests, readWholeFile(screensPath));
    EXPECT_EQ(played.seed, noon);
    EXPECT_EQ(played.playableKeys() + 1,
              static_cast<std::size_t>(std::count(digests.begin(), digests.end(), '\n')));
}

} // namespace
} // namespace vorna::testing
