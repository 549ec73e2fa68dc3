// How long a replay takes to go to a key: it runs the game from the start without drawing or
// sounding anything, up to the key. Measured on the longest recording of the tests (ten sites,
// replays/ten_sites.vorna), to its end and to its middle, with the replay's folder on the disk
// (the temporary folder) and in memory (/dev/shm, as under XDG_RUNTIME_DIR): the closing tally
// rewrites the best-game file there, durably, at every run to the end. The budget: 50 ms to the
// end.
#include "game/replay/game_files.h"
#include "game/replay/replay_player.h"
#include "tests/support/game_fixture.h"
#include "tests/support/recorded_games.h"
#include "tests/support/replay_script.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A folder in `base`, with the shipped files, removed with the object.
class ReplayFolder {
public:
    explicit ReplayFolder(const std::filesystem::path& base) {
        std::string pattern = (base / "vorna-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
            vorna::testing::copyShippedData(path_);
        }
    }
    ~ReplayFolder() {
        std::error_code ignored;
        if (!path_.empty()) {
            std::filesystem::remove_all(path_, ignored);
        }
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

vorna::Recording longest() {
    return vorna::parseRecording(vorna::testing::readWholeFile(
        vorna::testing::replayFolder() / vorna::testing::tenSitesRecordingName));
}

std::filesystem::path baseOf(int place) {
    return place == 0 ? std::filesystem::temp_directory_path() : std::filesystem::path("/dev/shm");
}

// range(0): 0 the end, 1 the middle; range(1): 0 on the disk, 1 in memory.
void replayToAKey(benchmark::State& state) {
    const vorna::Recording recording = longest();
    const ReplayFolder folder(baseOf(static_cast<int>(state.range(1))));
    if (folder.path().empty()) {
        state.SkipWithError("no folder for the replay there");
        return;
    }
    const std::size_t keys =
        state.range(0) == 0 ? recording.playableKeys() : recording.playableKeys() / 2;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vorna::replayScreenAfter(recording, folder.path(), keys));
    }
    state.SetLabel(std::string(state.range(0) == 0 ? "to the end" : "to the middle") +
                   (state.range(1) == 0 ? ", on the disk" : ", in memory"));
}
BENCHMARK(replayToAKey)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
