#include "game/replay/recording_store.h"

#include "game/replay/game_files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vorna {

namespace {

// "YYYY-MM-DD-HHMMSS".
constexpr std::size_t stampLength = 17;

bool digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string stampOf(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    std::array<char, 32> text{};
    std::strftime(text.data(), text.size(), "%Y-%m-%d-%H%M%S", &local);
    return text.data();
}

[[noreturn]] void fail(const char* what, const std::filesystem::path& path, int number) {
    throw std::filesystem::filesystem_error(what, path,
                                            std::error_code(number, std::generic_category()));
}

// The recordings' folder is made where it is missing, and otherwise taken only where it is the
// player's own, or the player's link to a folder of the player's: in a folder that others may
// write in, one of theirs under the name could lead the recordings anywhere.
void takeOwnFolder(const std::filesystem::path& folder) {
    if (::mkdir(folder.c_str(), 0777) == 0) {
        return;
    }
    if (errno != EEXIST) {
        fail("cannot make", folder, errno);
    }
    const uid_t player = ::geteuid();
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        fail("cannot open", folder, errno);
    }
    if (S_ISLNK(info.st_mode) && (info.st_uid != player || ::stat(folder.c_str(), &info) != 0)) {
        fail("cannot follow", folder, EACCES);
    }
    if (!S_ISDIR(info.st_mode)) {
        fail("cannot open", folder, ENOTDIR);
    }
    if (info.st_uid != player) {
        fail("cannot write in", folder, EACCES);
    }
}

struct RunFile {
    std::filesystem::path path;
    std::filesystem::file_time_type changed;
    // The stamp of the name and the count after it (1 where there is none), for runs of one
    // moment.
    std::string stamp;
    unsigned long count = 1;

    bool newerThan(const RunFile& other) const {
        if (changed != other.changed) {
            return changed > other.changed;
        }
        return stamp != other.stamp ? stamp > other.stamp : count > other.count;
    }
};

RunFile runFile(const std::filesystem::path& path, std::filesystem::file_time_type changed) {
    const std::string name = path.stem().string();
    RunFile run{path, changed, name.substr(0, stampLength)};
    if (name.size() > stampLength) {
        const std::string_view count = std::string_view(name).substr(stampLength + 1);
        std::from_chars(count.data(), count.data() + count.size(), run.count);
    }
    return run;
}

} // namespace

bool isRunRecordingName(std::string_view name) {
    if (name.size() <= recordingExtension.size() ||
        name.substr(name.size() - recordingExtension.size()) != recordingExtension) {
        return false;
    }
    name.remove_suffix(recordingExtension.size());
    if (name.size() < stampLength) {
        return false;
    }
    const std::string_view stamp = name.substr(0, stampLength);
    const std::string_view rest = name.substr(stampLength);
    for (const std::size_t dash : {4U, 7U, 10U}) {
        if (stamp[dash] != '-') {
            return false;
        }
    }
    return digits(stamp.substr(0, 4)) && digits(stamp.substr(5, 2)) && digits(stamp.substr(8, 2)) &&
           digits(stamp.substr(11)) &&
           (rest.empty() || (rest.front() == '-' && digits(rest.substr(1))));
}

RecordingStore::RecordingStore(std::filesystem::path folder, std::filesystem::path turnFile,
                               TemporaryFileHooks hooks)
    : folder_(std::move(folder)), turnFile_(std::move(turnFile)), hooks_(std::move(hooks)) {}

RecordingStore::Kept RecordingStore::keep(const Recording& recording, std::time_t when,
                                          bool bestGame) {
    takeOwnFolder(folder_);
    const std::string bytes = formatRecording(recording);
    // A turn that does not come in time is not waited for further: the run is kept all the same.
    std::optional<UpdateLock> turn;
    try {
        turn.emplace(takeUpdateLock(turnFile_, updateLockWait));
    } catch (const std::filesystem::filesystem_error&) {
    }
    Kept kept{keepRun(bytes, when), false};
    if (bestGame && recording.wealth && beatsKeptBest(recording)) {
        writeWholeFile(folder_ / bestRecordingName, bytes, hooks_);
        kept.best = true;
    }
    dropOldRuns();
    return kept;
}

// Runs of the same second count on from the last one kept, so that a name freed by the oldest
// run's going is never taken by a newer one. The name is taken only where it is free: one that
// a game without a turn took meanwhile is passed over for the next.
std::filesystem::path RecordingStore::keepRun(std::string_view bytes, std::time_t when) const {
    const std::string stamp = stampOf(when);
    unsigned long last = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
        const std::string name = entry.path().filename().string();
        if (isRunRecordingName(name) && name.compare(0, stampLength, stamp) == 0) {
            last = std::max(last, runFile(entry.path(), {}).count);
        }
    }
    for (unsigned long count = last + 1;; ++count) {
        const std::filesystem::path run =
            folder_ / (stamp + (count == 1 ? std::string() : "-" + std::to_string(count)) +
                       std::string(recordingExtension));
        try {
            writeNewFile(run, bytes, hooks_);
            return run;
        } catch (const std::filesystem::filesystem_error& taken) {
            std::error_code ignored;
            if (taken.code().value() != EEXIST ||
                !std::filesystem::exists(std::filesystem::symlink_status(run, ignored))) {
                throw;
            }
        }
    }
}

// A best run that cannot be read, or that names no money, is beaten by any.
bool RecordingStore::beatsKeptBest(const Recording& recording) const {
    const FileState best = fileStateIn(folder_, bestRecordingName);
    if (best.kind != FileState::Kind::readable) {
        return true;
    }
    try {
        const Recording kept = parseRecording(best.bytes);
        return !kept.wealth || *recording.wealth > *kept.wealth;
    } catch (const RecordingError&) {
        return true;
    }
}

void RecordingStore::dropOldRuns() const {
    std::vector<RunFile> runs;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
        std::error_code ignored;
        if (isRunRecordingName(entry.path().filename().string()) &&
            entry.is_regular_file(ignored)) {
            runs.push_back(runFile(entry.path(), entry.last_write_time(ignored)));
        }
    }
    if (runs.size() <= keptRuns) {
        return;
    }
    std::sort(runs.begin(), runs.end(),
              [](const RunFile& a, const RunFile& b) { return a.newerThan(b); });
    for (std::size_t i = keptRuns; i < runs.size(); ++i) {
        std::error_code ignored;
        std::filesystem::remove(runs[i].path, ignored);
    }
}

} // namespace vorna
