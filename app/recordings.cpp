/*
 * Keeps the recording of a game after it is played, and replays one from a file. After a game,
 * keep() takes the finished recording from the recorder and stores it, turning file system errors
 * into lines of text. For a replay, ReplaySource reads and parses the file, checks it against the
 * game's folder and writes the game files to a temporary folder. That folder lasts as long as the
 * ReplaySource, and watchReplay() plays in it.
 */
#include "app/recordings.h"

#include "console/quoted_name.h"
#include "game/replay/recording_store.h"
#include "game/replay/replay_player.h"
#include "platform/files/posix_files.h"
#include "platform/signal_cleanup.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <system_error>

namespace vorna {

namespace {

std::string reasonOf(const std::filesystem::filesystem_error& error) {
    return quotedName(error.path1().string()) + ": " + error.code().message();
}

// Where a replay's game plays: a folder of the user's own for the run's time, in memory where
// the system gives one (XDG_RUNTIME_DIR), so that going back a key costs no disk. A signal that
// ends the replay takes it along: it is marked as it is made, before a signal can come.
std::filesystem::path makeReplayFolder() {
    std::error_code ignored;
    std::filesystem::path base = std::filesystem::temp_directory_path(ignored);
    // Only an absolute path to an existing folder is taken from the variable; otherwise the
    // system's temporary folder stays the base.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime != nullptr && runtime[0] == '/' &&
        std::filesystem::is_directory(runtime, ignored)) {
        base = runtime;
    }
    std::string pattern = (base / "vorna-replay-XXXXXX").string();
    // Held until the return, so that no signal falls between making the folder and marking it,
    // which would leave the folder behind.
    const SignalsHeld held;
    // mkdtemp writes the name it chose over the X's in `pattern`, so from here on `pattern` is the
    // real folder's path.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a folder to replay in at " +
                                 quotedName(base.string()) + ": " + std::strerror(errno));
    }
    markFolderForRemovalOnSignal(pattern);
    return pattern;
}

// Removes first and unmarks after, so that a signal during the removal still finds the folder
// marked. A failed removal is ignored, which lets the destructor call this without throwing.
void removeReplayFolder(const std::filesystem::path& folder) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    unmarkForRemovalOnSignal(folder);
}

} // namespace

RunRecording::RunRecording(const Options& options, Clock& clock,
                           const std::filesystem::path& folder, TemporaryFileHooks hooks)
    : recorder_(clock, folder, VORNA_VERSION), folder_(folder), recordTo_(options.recordTo),
      hooks_(std::move(hooks)) {}

// Returns an empty list both when all went well and when the recorder has no recording to give.
std::vector<std::string> RunRecording::keep(const Game& game, std::optional<int> status) const {
    const std::optional<Recording> recording = recorder_.recording(game, status);
    if (!recording) {
        return {};
    }
    std::vector<std::string> problems;
    try {
        RecordingStore(folder_ / recordingsFolderName, folder_ / bestGameFileName, hooks_)
            .keep(*recording, std::time(nullptr), isBestGame(*recording, game));
    } catch (const std::filesystem::filesystem_error& error) {
        problems.push_back("the game's recording was not kept: " + reasonOf(error));
    }
    // Tried even when the store failed above: the two places have their own try blocks, so one
    // call can return two problems.
    if (recordTo_) {
        try {
            writeWholeFile(*recordTo_, formatRecording(*recording), hooks_);
        } catch (const std::filesystem::filesystem_error& error) {
            problems.push_back("the game's recording was not written: " + reasonOf(error));
        }
    }
    return problems;
}

ReplaySource::ReplaySource(const std::filesystem::path& file,
                           const std::filesystem::path& gameFolder) {
    // A bare name such as "game.rec" has an empty parent path, so it is looked up in ".".
    const FileState state = fileStateIn(file.parent_path().empty() ? "." : file.parent_path(),
                                        file.filename().string());
    if (state.kind != FileState::Kind::readable) {
        throw std::runtime_error("cannot read the recording " + quotedName(file.string()) +
                                 (state.kind == FileState::Kind::missing
                                      ? ": No such file"
                                      : ": it is not a file that can be read"));
    }
    try {
        recording_ = parseRecording(state.bytes);
    } catch (const RecordingError& error) {
        throw std::runtime_error(quotedName(file.string()) +
                                 " is no recording to replay: " + error.what());
    }
    // The digest is compared before any folder is made, so a refusal up to here leaves nothing to
    // remove.
    const GameFiles files = GameFiles::readFrom(gameFolder);
    if (files.digest() != recording_.files) {
        throw std::runtime_error(quotedName(file.string()) +
                                 " was recorded on other site files or another screen template "
                                 "than those in " +
                                 quotedName(gameFolder.string()) +
                                 ", where it would not be the same game");
    }
    folder_ = makeReplayFolder();
    try {
        files.writeTo(folder_);
    } catch (const std::filesystem::filesystem_error& error) {
        // The destructor does not run for an object whose constructor throws, so the folder has to
        // be removed here.
        removeReplayFolder(folder_);
        throw std::runtime_error("cannot replay: " + reasonOf(error));
    }
}

ReplaySource::~ReplaySource() {
    removeReplayFolder(folder_);
}

void watchReplay(const ReplaySource& source, Devices devices) {
    ReplayPlayer player(source.recording(), source.folder(), devices);
    player.run();
}

} // namespace vorna
