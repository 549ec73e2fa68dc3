#pragma once

#include "console/durable_file.h"
#include "game/replay/recording.h"

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vorna {

inline constexpr std::string_view recordingsFolderName = "recordings";
inline constexpr std::string_view recordingExtension = ".vorna";
inline constexpr std::string_view bestRecordingName = "best.vorna";
// How many runs the folder keeps besides the best one.
inline constexpr std::size_t keptRuns = 20;

// The recordings kept without asking in a folder of their own: every run under the local time it
// ended ("2026-01-01-120000.vorna", with "-2" and on for runs of the same second), the newest
// `keptRuns` of them, and the run that set the best result as best.vorna until a better one.
// Files of other names are the player's and are never touched. Games ending together take
// turns: each keeps its run under the update lock of `turnFile` (the game folder's best-game
// file, whose lock every game ending there takes), so that its name, the best run and the
// pruning are one step; where no turn can be had, every run still takes a name of its own.
class RecordingStore {
public:
    RecordingStore(std::filesystem::path folder, std::filesystem::path turnFile,
                   TemporaryFileHooks hooks = {});

    struct Kept {
        std::filesystem::path run;
        bool best = false;
    };

    // Keeps the run's recording, ended at `when`. `bestGame` says that the run's money is the
    // best game now (the tally wrote it); it becomes the best run when it beats the one kept.
    // The oldest runs beyond the newest `keptRuns` go only once the new one is in place. Throws
    // std::filesystem::filesystem_error.
    Kept keep(const Recording& recording, std::time_t when, bool bestGame);

    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path keepRun(std::string_view bytes, std::time_t when) const;
    bool beatsKeptBest(const Recording& recording) const;
    void dropOldRuns() const;

    std::filesystem::path folder_;
    std::filesystem::path turnFile_;
    TemporaryFileHooks hooks_;
};

// A name the store gives a run.
bool isRunRecordingName(std::string_view name);

} // namespace vorna
