#pragma once

#include "app/options.h"
#include "console/devices.h"
#include "console/durable_file.h"
#include "game/flow/game.h"
#include "game/replay/game_files.h"
#include "game/replay/recorder.h"
#include "game/replay/recording.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorna {

// The recording of one game of the program: made as the game goes, then kept in recordings/
// of the game's folder and in --record's file.
class RunRecording {
public:
    RunRecording(const Options& options, Clock& clock, const std::filesystem::path& folder,
                 TemporaryFileHooks hooks);

    GameObserver& observer() { return recorder_; }

    // Keeps the recording of `game`, which ended with `status` (none where it was cut short).
    // A recording that cannot be kept costs nothing else: what went wrong comes back, a line
    // for standard error each.
    std::vector<std::string> keep(const Game& game, std::optional<int> status) const;

private:
    Recorder recorder_;
    std::filesystem::path folder_;
    std::optional<std::filesystem::path> recordTo_;
    TemporaryFileHooks hooks_;
};

// A recording to watch, read and checked against the game's folder, with a folder of its own
// for the game to play in: the site files and template as the recording's, removed at the end.
class ReplaySource {
public:
    // Throws std::runtime_error with the reason, for standard error: a file that cannot be read
    // or is no recording, or files in `gameFolder` other than those it was recorded on.
    ReplaySource(const std::filesystem::path& file, const std::filesystem::path& gameFolder);
    ~ReplaySource();
    ReplaySource(const ReplaySource&) = delete;
    ReplaySource& operator=(const ReplaySource&) = delete;

    const Recording& recording() const { return recording_; }
    const std::filesystem::path& folder() const { return folder_; }

private:
    Recording recording_;
    std::filesystem::path folder_;
};

// Watches the recording on `devices` until the player leaves.
void watchReplay(const ReplaySource& source, Devices devices);

} // namespace vorna
